// The engine tests' synthetic MT fields, built into this test program as well.
#include "vtlib/engine/MtSynth.cpp"
