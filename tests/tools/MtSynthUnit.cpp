// The engine tests' synthetic MT fields, compiled once for the demo data.
#include "vtlib/engine/MtSynth.cpp"
