/*
 * Generalised Hamming window at alpha 0.5, so its ends are zero.
 */
#pragma once

#include "vtlib/dsp/GeneralHamming.h"

class Hann : public GeneralHamming {
public:
    explicit Hann(unsigned int N) : GeneralHamming(N, 0.5) {}
    void init(unsigned int N) { GeneralHamming::init(N, 0.5); }
};
