/*
 * Gathers export text in memory and writes it at flush(), checking the stream so a failed write
 * becomes a VtException. fail() closes the file before throwing, so any later flush() on the same
 * object also fails.
 */
#include "vtlib/results/TSJsonFile.h"

#include "vtlib/base/VtException.h"
#include "vtlib/results/TimeSeriesExporter.h"

#include <cerrno>
#include <cstring>

TSJsonFile::TSJsonFile(const std::string& path)
    : m_file(TimeSeriesExporter::TS_EXP_FILE_TYPE, path, VT_FILE_WRITE, VT_FILE_TEXT) {}

void TSJsonFile::fail(const std::string& reason) {
    m_file.close();
    throw VtException(TimeSeriesExporter::TS_EXP_FILE_TYPE + " file write error: " + reason,
                      VT_LOCATION("sharedtools/TimeSeriesExporter"), VT_FILE_WRITING_FAILED);
}

void TSJsonFile::flush() {
    if (!m_file.isOpen())
        fail("the file was closed after an earlier error");
    if (!m_text.empty()) {
        m_file.write(m_text.data(), m_text.size());
        m_text.clear();
    }
    // Cleared so the message reports this flush's own error; EIO is used when the stream set none.
    errno = 0;
    if (!m_file.stream.flush())
        fail(std::strerror(errno ? errno : EIO));
}

void TSJsonFile::close() {
    flush();
    if (!m_file.close())
        fail(m_file.stream.message);
}
