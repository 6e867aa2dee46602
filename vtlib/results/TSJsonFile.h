#pragma once

#include "vtlib/base/VtFStreamWrapper.h"
#include "vtlib/base/VtFile.h"

#include <string>

// An output file of the time-series exporters. Pieces gather in text() and reach the
// file at each flush(); a failed write, flush or close throws VtException instead of
// leaving a silently short export.
class TSJsonFile {
public:
    // Creates the file, replacing one of the same name.
    explicit TSJsonFile(const std::string& path);

    std::string& text() { return m_text; }
    void flush();
    void close();
    bool isOpen() const { return m_file.isOpen(); }

private:
    [[noreturn]] void fail(const std::string& reason);

    VtFile<VtFStreamWrapper> m_file;
    std::string m_text;
};
