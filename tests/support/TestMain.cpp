// Entry of every test executable: GoogleTest's usual main, ended the way the program ends.
#include <gtest/gtest.h>

#include "ProcessEnd.h"
#include "sim/SimDiskBus.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // No test reaches the host's disks or its registry list of disks: until a test installs a
    // simulation of its own, the disk seams answer from one without any disk.
    static dv::sim::SimDiskBus noDisks;
    dv::SetDiskDriveIo(&noDisks);
    dv::SetDiskEnumRegistry(&noDisks);
    dv::EndProcess(RUN_ALL_TESTS());
}
