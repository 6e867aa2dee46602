/*
 * Magnetic board model: init builds no electric input network, so the 1.0 resistances go unused.
 */
#include "vtlib/calibration/KBXSim_Magnetic.h"

KBXSim_Magnetic::KBXSim_Magnetic(RxChanModuleType module)
    : KBXSim(CHANNEL_TYPE_MAGNETIC, module, 1.0, 1.0), magneticModuleType(module) {}
