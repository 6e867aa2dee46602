/*
 * Turns one fuzz input into the files a reader expects on disk. parts() cuts the raw bytes at
 * SEPARATOR, and joined() builds that same layout back for seeds. freshFolder() hands each input
 * an emptied folder that belongs to this process, and writeFile() fills it. readFile() reads bytes
 * back, and silence() mutes standard output for the run.
 */
#include "FuzzInput.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

namespace orvfuzz {

const char* const SEPARATOR = "\n@@ORV-NEXT-FILE@@\n";

std::vector<std::string> parts(const uint8_t* data, size_t size, size_t most) {
    const std::string all(reinterpret_cast<const char*>(data), size);
    const std::string sep(SEPARATOR);
    std::vector<std::string> out;
    size_t from = 0;
    // The loop stops after most-1 cuts, so the last part keeps the rest, separators included. With
    // most 2 and input "a SEP b SEP c", the parts are "a" and "b SEP c". At least one part always
    // comes back, even for empty input or most 0, so files[0] always exists for callers.
    while (out.size() + 1 < most) {
        const size_t at = all.find(sep, from);
        if (at == std::string::npos)
            break;
        out.push_back(all.substr(from, at - from));
        from = at + sep.size();
    }
    out.push_back(all.substr(from));
    return out;
}

std::string joined(const std::vector<std::string>& files) {
    std::string out;
    for (size_t i = 0; i < files.size(); ++i)
        out += (i ? SEPARATOR : "") + files[i];
    return out;
}

std::string readFile(const std::string& path, size_t most) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // With the default npos the whole file is kept. A file that could not be opened inserts
    // nothing, so the result is empty.
    return text.str().substr(0, most);
}

std::string freshFolder() {
    namespace fs = std::filesystem;
    // The process id in the name keeps parallel fuzzing processes apart. Cleanup's static
    // destructor removes the folder when the program exits.
    static const fs::path root = fs::temp_directory_path() / ("orv-fuzz-" + std::to_string(getpid()));
    static const struct Cleanup {
        ~Cleanup() {
            std::error_code ignored;
            fs::remove_all(root, ignored);
        }
    } cleanup;
    std::error_code ec;
    // Removing the folder before creating it again clears whatever the previous input left behind.
    fs::remove_all(root, ec);
    fs::create_directories(root);
    return root.string();
}

void writeFile(const std::string& path, const std::string& bytes) {
    // Parent folders are created first, so nested paths such as "/0/..." can be written into a
    // fresh folder.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

void silence() {
    // Once badbit is set, every later write to std::cout is dropped for the rest of the process.
    std::cout.setstate(std::ios::badbit);
}

} // namespace orvfuzz
