/*
 * Hands the command line to RunUnitTests and exits with its result.
 */
#include "common/TestMain.h"

int main(int argc, char** argv) {
    return KvTest::RunUnitTests(argc, argv);
}
