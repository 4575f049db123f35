#include "ProcessEnd.h"

#include <cstdio>
#include <cstdlib>

namespace dv {

void EndProcess(int code) {
    std::fflush(nullptr);  // the console output of tools and tests
    std::_Exit(code);
}

}  // namespace dv
