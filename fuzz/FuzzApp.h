#pragma once
// Shared by the harnesses of the application's readers. FuzzApp.cpp, linked into each, starts
// the process: one application object (offscreen, so nothing reaches a display and no window
// is shown), boxes answered at once without being shown, settings kept in a scratch home, and
// no message output, which would only slow the run down.
#include <QString>

#include <string>

namespace orvfuzz {

void startApplication(int* argc, char*** argv);

inline QString qpath(const std::string& path) {
    return QString::fromStdString(path);
}

} // namespace orvfuzz
