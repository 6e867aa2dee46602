#pragma once

#include "vtlib/calibration/KBXSim.h"

// A board seen from a magnetic input: no electric input network.
class KBXSim_Magnetic : public KBXSim {
public:
    explicit KBXSim_Magnetic(RxChanModuleType moduleType);

    RxChanModuleType magneticModuleType;
};
