// Test main of the TDEM folder: see support/HomeTestMain.h.
#include "support/HomeTestMain.h"

int main(int argc, char** argv) {
    return orvtest::runTestsWithTemporaryHome(argc, argv, "ORV_TDEM_TEST_HOME");
}
