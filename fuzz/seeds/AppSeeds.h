#pragma once
// The starting corpus of the application's harnesses, written by the application's own
// writers and the test fixtures' writers.
#include <functional>
#include <string>

using PutSeed = std::function<void(const std::string& harness, const std::string& bytes)>;

void appSeeds(int argc, char** argv, const PutSeed& put);
