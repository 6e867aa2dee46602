#pragma once
// Shared by the harnesses: an input is one or more files joined by SEPARATOR (the seeds
// hold it, so the fuzzer learns it), written into a scratch folder of this process laid
// out as the reader expects.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvfuzz {

extern const char* const SEPARATOR;

// The input cut at each separator, at most `most` parts (the last keeps the rest).
std::vector<std::string> parts(const uint8_t* data, size_t size, size_t most);

// The files joined as one input, as parts() cuts them (seeds use it).
std::string joined(const std::vector<std::string>& files);

// The bytes of a file, at most `most` of them; empty when it cannot be read.
std::string readFile(const std::string& path, size_t most = std::string::npos);

// An empty folder of this process, emptied again for every input.
std::string freshFolder();

void writeFile(const std::string& path, const std::string& bytes);

// Readers report on standard output; a fuzzing run only wants the findings.
void silence();

} // namespace orvfuzz
