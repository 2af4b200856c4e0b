/*
 * Hands the command line to the GUI test runner and returns its result.
 */
#include "common/TestMain.h"

int main(int argc, char** argv) {
    return KvTest::RunGuiTests(argc, argv);
}
