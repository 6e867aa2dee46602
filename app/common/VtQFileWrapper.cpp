/*
 * Adapts a QFile to the wrapper interface. Open maps the library's mode and type to Qt open flags.
 * Each open, read, write and seek records its outcome in the public status and message, and a
 * success clears both, so they always describe the latest such call. Close and flush return their
 * own result and leave status and message untouched.
 */
#include "common/VtQFileWrapper.h"

#include <QDebug>

QIODevice::OpenMode VtQFileWrapper::openModeFor(VtFileOpenMode mode, VtFileOpenType type) {
    QIODevice::OpenMode flags;
    switch (mode) {
    case VT_FILE_WRITE:
        flags = QIODevice::WriteOnly;
        break;
    case VT_FILE_APPEND:
        flags = QIODevice::WriteOnly | QIODevice::Append;
        break;
    case VT_FILE_READ_WRITE:
        flags = QIODevice::ReadWrite;
        break;
    default:
        flags = QIODevice::ReadOnly;
        break;
    }
    // Every type other than binary adds the Text flag, so Qt translates line endings while reading
    // and writing.
    if (type != VT_FILE_BINARY)
        flags |= QIODevice::Text;
    return flags;
}

void VtQFileWrapper::succeed() {
    status = OK;
    message.clear();
}

void VtQFileWrapper::fail(Status code) {
    status = code;
    message = m_file.errorString().toStdString();
}

bool VtQFileWrapper::open(std::string path, VtFileOpenMode mode, VtFileOpenType type) {
    // Opening again on the same wrapper first closes the file it held, so one wrapper holds one
    // file at a time.
    if (m_file.isOpen())
        m_file.close();
    m_file.setFileName(QString::fromStdString(path));
    if (!m_file.open(openModeFor(mode, type))) {
        fail(OPEN_FAILED);
        return false;
    }
    succeed();
    return true;
}

bool VtQFileWrapper::close() {
    if (!m_file.isOpen())
        return true;
    const bool flushed = m_file.flush();
    m_file.close();
    // A failed flush, or any error left on the device, makes close report false even though the
    // file is now closed.
    return flushed && m_file.error() == QFileDevice::NoError;
}

qint64 VtQFileWrapper::read(char* data, qint64 count) {
    const qint64 n = m_file.read(data, count);
    if (n < 0) {
        fail(READ_FAILED);
        return -1;
    }
    succeed();
    return n;
}

qint64 VtQFileWrapper::write(const char* data, qint64 count) {
    const qint64 n = m_file.write(data, count);
    if (n < 0) {
        fail(WRITE_FAILED);
        return -1;
    }
    succeed();
    return n;
}

bool VtQFileWrapper::seekTo(qint64 offset) {
    if (!m_file.seek(offset)) {
        fail(SEEK_FAILED);
        return false;
    }
    succeed();
    return true;
}

bool VtQFileWrapper::flush() {
    return m_file.flush();
}

VtQFileWrapper& VtQFileWrapper::operator<<(const char*) {
    qWarning() << "Not implemented here yet...";
    return *this;
}

VtQFileWrapper& VtQFileWrapper::operator<<(const std::string&) {
    return *this << "";
}
VtQFileWrapper& VtQFileWrapper::operator<<(unsigned int) {
    return *this << "";
}
VtQFileWrapper& VtQFileWrapper::operator<<(unsigned short) {
    return *this << "";
}
