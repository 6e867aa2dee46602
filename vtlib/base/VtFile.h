#pragma once

#include "vtlib/base/VtFStreamWrapper.h"
#include "vtlib/base/VtFileOpenMode.h"
#include "vtlib/base/VtFileOpenType.h"

#include <string>

// A checked file: opens at construction and turns every failure of its stream
// wrapper into a VtException naming the kind of file ("TBL", "MT Result", ...).
// Instantiated for VtFStreamWrapper only (VtFile.cpp).
template <class StreamWrapper> class VtFile {
public:
    VtFile(const std::string& kind, const std::string& path, VtFileOpenMode mode, VtFileOpenType type);
    virtual ~VtFile();

    VtFile(const VtFile&) = delete;
    VtFile& operator=(const VtFile&) = delete;

    void open(const std::string& path, VtFileOpenMode mode, VtFileOpenType type);
    // Both return the bytes transferred, 0 when no file is open; a failure closes
    // the file and throws.
    long read(char* buffer, unsigned long n);
    long write(const char* buffer, unsigned long n);
    // Writers call this to learn whether the last buffered bytes reached the disk.
    bool close();
    bool isOpen() const { return stream.isOpen(); }

    StreamWrapper stream;
    std::string kind;
};
