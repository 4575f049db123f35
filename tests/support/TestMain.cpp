// Entry of every test executable: GoogleTest's usual main, ended the way the program ends.
#include <gtest/gtest.h>

#include "ProcessEnd.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    dv::EndProcess(RUN_ALL_TESTS());
}
