/*
 * Saves a file by writing to a temporary and renaming it over the target: the constructor opens
 * target plus ".tmp", write forwards to it, commit closes, syncs and renames, and discard closes
 * and deletes the temporary. m_done is set by a successful commit or by discard, after which
 * commit, discard and the destructor do nothing. A failure in write or commit discards the
 * temporary before the exception leaves.
 */
#include "vtlib/base/AtomicFileWriter.h"

#include "vtlib/base/VtException.h"
#include "vtlib/base/VtUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Pushes the temporary file's data to the disk before the rename makes it the target, so
// that a power cut cannot leave an empty file under the good name.
bool syncToDisk(const std::string& path) {
#if defined(__unix__) || defined(__APPLE__)
    // The file is reopened read-only only to get a descriptor for fsync; on other platforms
    // success is assumed.
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
#else
    (void)path;
    return true;
#endif
}

} // namespace

AtomicFileWriter::AtomicFileWriter(const std::string& kind, const std::string& targetPath,
                                   VtFileOpenType type)
    : m_kind(kind), m_target(targetPath) {
    fixPathBasedOnOS(m_target);
    // An empty target keeps the temporary path empty too, instead of making ".tmp" in the current
    // folder.
    m_temporary = m_target.empty() ? std::string() : m_target + ".tmp";
    m_file = std::make_unique<VtFile<VtFStreamWrapper>>(kind, m_temporary, VT_FILE_WRITE, type);
}

AtomicFileWriter::~AtomicFileWriter() {
    if (!m_done)
        discard();
}

long AtomicFileWriter::write(const char* data, unsigned long n) {
    try {
        return m_file->write(data, n);
    } catch (...) {
        discard();
        throw;
    }
}

void AtomicFileWriter::commit() {
    if (m_done)
        return;
    // fail discards before throwing, which sets m_done, so the destructor does not repeat the
    // cleanup.
    auto fail = [this](const std::string& reason) {
        discard();
        throw VtException(m_kind + " file write error: " + reason,
                          VT_LOCATION("sharedtools/AtomicFileWriter"), VT_FILE_WRITING_FAILED);
    };
    if (!m_file->isOpen())
        fail("the file was closed after an earlier error");
    if (!m_file->close())
        fail(m_file->stream.message);
    if (!syncToDisk(m_temporary))
        fail(std::strerror(errno));
    if (std::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        fail(std::strerror(errno));
    m_done = true;
}

void AtomicFileWriter::discard() {
    if (m_done)
        return;
    // Set before cleanup, so a second call, including the destructor's, returns at once.
    m_done = true;
    if (m_file)
        m_file->close();
    // Runs whether or not the temporary was ever created; the result of remove is not checked.
    std::remove(m_temporary.c_str());
}
