// Test main of the CSAMT folder: see support/HomeTestMain.h.
#include "support/HomeTestMain.h"

int main(int argc, char** argv) {
    return orvtest::runTestsWithTemporaryHome(argc, argv, "ORV_CSAMT_TEST_HOME");
}
