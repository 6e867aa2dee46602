#pragma once

#include "plots/GraphDataSources.h"

// The data of one graph pair of a double plot.
struct DblGraphDataSources {
    GraphDataSources topSources;
    GraphDataSources bottomSources;
};
