#include "vtlib/recording/RecordingValidation.h"

#include "vtlib/base/VtException.h"
#include "vtlib/base/VtUtils.h"
#include "vtlib/recording/VtChannel.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

bool getK712RecDirEntry(std::string folder, std::vector<std::string>& entries) {
    fixPathBasedOnOS(folder);
    entries.clear();
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error)
        return false;
    for (const auto end = std::filesystem::directory_iterator(); it != end; it.increment(error)) {
        if (error)
            break;
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.')
            continue;
        fixPathBasedOnOS(name);
        entries.push_back(name);
    }
    return true;
}

bool validateK712RecordingByPath(std::string folder, std::vector<std::string>& entries) {
    if (!getK712RecDirEntry(folder, entries)) {
        std::cout << "Invalid RDK712 recording! Please Try Again!!!" << std::endl;
        return false;
    }
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const std::string& name) { return name.size() != 1 || name[0] < '0' || name[0] > '9'; }),
                  entries.end());
    // A folder without channel folders is simply not a recording.
    if (entries.empty()) {
        std::cout << "Invalid RDK712 recording! Please Try Again!!!" << std::endl;
        return false;
    }
    fixPathBasedOnOS(folder);
    try {
        VtChannel channel(folder + "/" + entries.front(), INPUT_VOLTS);
        channel.prepare();
        return true;
    } catch (const VtException& e) {
        std::cerr << "\n" << e.message << " at " << e.location << "\n"
                  << "Cannot open recording properly! Please Try Again!!!" << std::endl;
    } catch (...) {
        std::cerr << "Unknown Error when reading recording! Please Try Again!!!" << std::endl;
    }
    return false;
}
