// Ending the process once its own shutdown is complete.
#pragma once

namespace dv {

// Ends the process with `code` without the C runtime's exit-time destructors. Call it only after
// the program's own shutdown (windows closed, threads ended, files written and closed).
//
// Why: after threads that were not started by the threads library have used thread-local storage
// and ended, the C++ runtime's exit-time deletion of its exception-state key can block for ever in
// the threads library's key lock (seen under Wine with the 64-bit program: the process kept one
// thread after its windows closed). Nothing those destructors do (freeing memory, closing
// handles) outlives the process anyway.
[[noreturn]] void EndProcess(int code);

}  // namespace dv
