#pragma once

// The kind of processed site a processed-data tab and its filter toolbar deal with.
enum PSiteType : int {
    PSITE_MT = 0,
    PSITE_PNT = 1,
    PSITE_CSAMT = 2,
    PSITE_TDEM = 3,
    PSITE_JEX = 4,
};
