#pragma once

#include "vtlib/base/VtFileOpenMode.h"
#include "vtlib/base/VtFileOpenType.h"

#include <QFile>

#include <string>

// The library file template's stream policy over a QFile: the same operations as
// the standard-stream wrapper, reporting through status and message, never throwing.
class VtQFileWrapper {
public:
    enum Status : int {
        OK = 0,
        OPEN_FAILED = 2,
        READ_FAILED = 3,
        WRITE_FAILED = 4,
        SEEK_FAILED = 5,
    };

    bool open(std::string path, VtFileOpenMode mode, VtFileOpenType type);
    bool close();
    bool isOpen() const { return m_file.isOpen(); }

    qint64 read(char* data, qint64 count);
    qint64 write(const char* data, qint64 count);
    bool seekTo(qint64 offset);
    bool flush();

    // Text insertion is not offered over a QFile: these write nothing and warn.
    VtQFileWrapper& operator<<(const char* text);
    VtQFileWrapper& operator<<(const std::string& text);
    VtQFileWrapper& operator<<(unsigned int value);
    VtQFileWrapper& operator<<(unsigned short value);

    static QIODevice::OpenMode openModeFor(VtFileOpenMode mode, VtFileOpenType type);

    // Public like the standard-stream wrapper's, which the file template reads.
    int status = OK;
    std::string message; // the file's error text after a failure, else empty

private:
    void succeed();
    void fail(Status code);

    QFile m_file;
};
