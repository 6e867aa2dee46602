#pragma once

// The calibration-file writer lives with the shared test support; this name stays for older includes.
#include "support/CalFixtures.h"
