#pragma once

#include "vtlib/base/VtFStreamWrapper.h"
#include "vtlib/base/VtFile.h"

#include <memory>
#include <string>

// Writes a file under a temporary name in the target's own folder and moves it over the
// target only when complete, so an interrupted or failed save never leaves part of a
// file in place of a good one. Without commit() the temporary file is removed.
class AtomicFileWriter {
public:
    // Opens the temporary file through the file layer (which throws on failure).
    AtomicFileWriter(const std::string& kind, const std::string& targetPath,
                     VtFileOpenType type = VT_FILE_BINARY);
    ~AtomicFileWriter();

    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // As VtFile::write: the bytes written; a stream failure throws.
    long write(const char* data, unsigned long n);
    // Closes, syncs and renames over the target. Throws VtException (writing failed) when
    // any step fails; the target is then left as it was.
    void commit();
    // Removes the temporary file; the target is left as it was.
    void discard();

    const std::string& targetPath() const { return m_target; }
    const std::string& temporaryPath() const { return m_temporary; }

private:
    std::string m_kind;
    std::string m_target;
    std::string m_temporary;
    std::unique_ptr<VtFile<VtFStreamWrapper>> m_file;
    bool m_done = false;
};
