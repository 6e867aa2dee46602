#pragma once

// The message capture and colour helpers of the plot tests serve the map tests too.
#include "app/plots/PlotTestSupport.h"
