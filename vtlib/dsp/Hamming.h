/*
 * Generalised Hamming window at alpha 0.54, whose end values are 0.08.
 */
#pragma once

#include "vtlib/dsp/GeneralHamming.h"

class Hamming : public GeneralHamming {
public:
    explicit Hamming(unsigned int N) : GeneralHamming(N, 0.54) {}
    void init(unsigned int N) { GeneralHamming::init(N, 0.54); }
};
