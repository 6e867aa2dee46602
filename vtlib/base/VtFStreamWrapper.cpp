/*
 * Wraps a std::fstream whose failures are turned into exceptions, catches them inside each
 * operation, and records a Status code and the errno text in status and message instead. Each
 * successful operation calls succeed, which resets both, so a caller such as VtFile reads them
 * after every call. openMode remembers the open flags, so seekTo moves only the positions the file
 * was opened for.
 */
#include "vtlib/base/VtFStreamWrapper.h"

#include <cerrno>
#include <cstring>

VtFStreamWrapper::VtFStreamWrapper() {
    // Failures surface as std::ios_base::failure, which the methods below catch; without this they
    // would only set state bits.
    stream.exceptions(std::ios_base::failbit | std::ios_base::badbit);
}

void VtFStreamWrapper::succeed() {
    status = OK;
    message.clear();
}

void VtFStreamWrapper::fail(Status s) {
    status = s;
    // Each operation sets errno to 0 before it runs, so this text describes the error of that
    // operation.
    message = std::strerror(errno);
}

bool VtFStreamWrapper::open(const std::string& path, VtFileOpenMode mode, VtFileOpenType type) {
    std::ios_base::openmode flags;
    switch (mode) {
    case VT_FILE_WRITE:
        flags = std::ios_base::out;
        break;
    case VT_FILE_APPEND:
        flags = std::ios_base::out | std::ios_base::app;
        break;
    case VT_FILE_READ_WRITE:
        flags = std::ios_base::in | std::ios_base::out;
        break;
    default:
        flags = std::ios_base::in;
        break;
    }
    if (type == VT_FILE_BINARY)
        flags |= std::ios_base::binary;
    openMode = flags;
    try {
        // A previous failure may have left the stream in its fail state.
        if (stream.is_open())
            stream.close();
        // Clears leftover state bits so the new open starts from a good stream.
        stream.clear();
        errno = 0;
        stream.open(path, flags);
    } catch (const std::ios_base::failure&) {
        fail(OPEN_FAILED);
        // The failed open leaves failbit set; clearing it lets a later open or close run normally.
        stream.clear();
        return false;
    }
    succeed();
    return true;
}

bool VtFStreamWrapper::close() {
    if (!stream.is_open())
        return true;
    try {
        stream.close();
    } catch (const std::ios_base::failure&) {
        fail(WRITE_FAILED);
        stream.clear();
        return false;
    }
    stream.clear();
    return true;
}

// A read that reaches end of file before n bytes sets failbit and throws here, so it reports
// READ_FAILED and 0 rather than the bytes it got.
long long VtFStreamWrapper::read(char* buffer, long long n) {
    if (n < 0 || (n > 0 && !buffer)) {
        status = READ_FAILED;
        message = std::strerror(EINVAL);
        return 0;
    }
    try {
        errno = 0;
        const auto before = stream.tellg();
        stream.read(buffer, static_cast<std::streamsize>(n));
        const auto after = stream.tellg();
        succeed();
        // The position difference is the byte count; e.g. reading 10 bytes at offset 100 moves
        // tellg from 100 to 110, giving 10.
        return static_cast<long long>(after - before);
    } catch (const std::ios_base::failure&) {
        fail(READ_FAILED);
        return 0;
    }
}

long long VtFStreamWrapper::write(const char* buffer, long long n) {
    if (n < 0 || (n > 0 && !buffer)) {
        status = WRITE_FAILED;
        message = std::strerror(EINVAL);
        return 0;
    }
    try {
        errno = 0;
        const auto before = stream.fail() ? std::streampos(-1) : stream.tellp();
        stream.write(buffer, static_cast<std::streamsize>(n));
        const auto after = stream.fail() ? std::streampos(-1) : stream.tellp();
        succeed();
        return static_cast<long long>(after - before);
    } catch (const std::ios_base::failure&) {
        fail(WRITE_FAILED);
        return 0;
    }
}

bool VtFStreamWrapper::seekTo(long long position) {
    long long readBack = 0;
    try {
        errno = 0;
        // A read to end of file leaves eofbit set; it is cleared before seeking.
        if (stream.eof())
            stream.clear();
        if (openMode & std::ios_base::in) {
            stream.seekg(static_cast<std::streamoff>(position), std::ios_base::beg);
            readBack = static_cast<long long>(stream.tellg());
        }
        if (openMode & std::ios_base::out) {
            stream.seekp(static_cast<std::streamoff>(position), std::ios_base::beg);
            // For a file open for both reading and writing, the put position read back decides the
            // result, and it is -1 when the seek failed.
            readBack = stream.fail() ? -1 : static_cast<long long>(stream.tellp());
        }
    } catch (const std::ios_base::failure&) {
        // A refused move (negative position, closed file) is a failed seek, not a crash
        // of the caller; the stream is made usable again at its old position.
        fail(SEEK_FAILED);
        stream.clear();
        return false;
    }
    // Success only when the position read back equals the one asked for; any other value is a
    // SEEK_FAILED without an exception.
    if (readBack == position) {
        succeed();
        return true;
    }
    fail(SEEK_FAILED);
    return false;
}

bool VtFStreamWrapper::flush() {
    if (!stream.is_open())
        return true;
    try {
        stream.flush();
    } catch (const std::ios_base::failure&) {
        // Unlike the other operations, flush leaves status and message as they were.
        return false;
    }
    return stream.good();
}

template <typename T> VtFStreamWrapper& VtFStreamWrapper::insert(const T& value) {
    // Resets the status first, so after the call it reflects only this insertion.
    succeed();
    if (!stream.is_open())
        return *this;
    try {
        errno = 0;
        stream << value;
    } catch (const std::ios_base::failure&) {
        fail(WRITE_FAILED);
    }
    return *this;
}

VtFStreamWrapper& VtFStreamWrapper::operator<<(const char* text) {
    // A null text is written as an empty one.
    return insert(text ? text : "");
}
VtFStreamWrapper& VtFStreamWrapper::operator<<(const std::string& text) {
    return insert(text);
}
VtFStreamWrapper& VtFStreamWrapper::operator<<(unsigned int value) {
    return insert(value);
}
VtFStreamWrapper& VtFStreamWrapper::operator<<(unsigned short value) {
    return insert(value);
}
