#pragma once

#include "vtlib/base/VtFileOpenMode.h"
#include "vtlib/base/VtFileOpenType.h"

#include <fstream>
#include <string>

// A file stream that never throws: every operation leaves a status code and the
// system's error text behind. VtFile turns those into exceptions.
class VtFStreamWrapper {
public:
    enum Status : int {
        OK = 0,
        OPEN_FAILED = 2,
        READ_FAILED = 3,
        WRITE_FAILED = 4,
        SEEK_FAILED = 5,
    };

    VtFStreamWrapper();

    bool open(const std::string& path, VtFileOpenMode mode, VtFileOpenType type);
    // Closes the file (buffers written, handle released); false when that failed.
    bool close();
    bool isOpen() const { return stream.is_open(); }

    // Both return by how many bytes the position advanced: n, or 0 on failure.
    long long read(char* buffer, long long n);
    long long write(const char* buffer, long long n);

    bool seekTo(long long position);
    bool flush();

    VtFStreamWrapper& operator<<(const char* text);
    VtFStreamWrapper& operator<<(const std::string& text);
    VtFStreamWrapper& operator<<(unsigned int value);
    VtFStreamWrapper& operator<<(unsigned short value);

    int status = OK;
    std::string message;
    std::ios_base::openmode openMode = std::ios_base::in;
    std::fstream stream;

private:
    void succeed();
    void fail(Status s);
    template <typename T> VtFStreamWrapper& insert(const T& value);
};
