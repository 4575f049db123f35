// A watcher outside the program learns the moment a simulated camera went away: when
// DRAVION_SIMULATE_UNPLUG_EVENT names an event (which the watcher made before the start), the
// unplug sets it. A test then opens the camera settings once the device is gone, not after a
// guess at how long the picture takes to stop.
#pragma once

namespace dv::sim {

void AnnounceUnplug();

}  // namespace dv::sim
