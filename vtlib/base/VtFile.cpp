/*
 * Puts a throwing interface over a stream wrapper: open, read and write check the wrapper's status
 * after each call and turn a failure into a VtException whose message starts with the file's kind.
 * A failed read or write closes the file before throwing. The wrapper is a template parameter,
 * instantiated here for VtFStreamWrapper.
 */
#include "vtlib/base/VtFile.h"

#include "vtlib/base/VtException.h"
#include "vtlib/base/VtUtils.h"

#include <limits>

template <class StreamWrapper>
VtFile<StreamWrapper>::VtFile(const std::string& kind_, const std::string& path, VtFileOpenMode mode,
                              VtFileOpenType type)
    : kind(kind_) {
    open(path, mode, type);
}

template <class StreamWrapper> VtFile<StreamWrapper>::~VtFile() {
    stream.close();
}

template <class StreamWrapper>
void VtFile<StreamWrapper>::open(const std::string& path, VtFileOpenMode mode, VtFileOpenType type) {
    const std::string head = "Cannot open " + kind + " file";
    if (path.empty())
        throw VtException(head + " with empty path.", VT_LOCATION("sharedtools/VtFile"), VT_INVALID_ARGUMENT);
    std::string fixed = path;
    fixPathBasedOnOS(fixed);
    if (stream.open(fixed, mode, type))
        return;
    // An OPEN_FAILED status gives VT_FILE_READING_FAILED whatever the open mode.
    if (stream.status == StreamWrapper::OPEN_FAILED)
        throw VtException(head + ": " + stream.message, VT_LOCATION("sharedtools/VtFile"),
                          VT_FILE_READING_FAILED);
    throw VtException(head + ", unexpected error occured: " + stream.message,
                      VT_LOCATION("sharedtools/VtFile"), VT_UNKNOWN_ERROR);
}

template <class StreamWrapper> long VtFile<StreamWrapper>::read(char* buffer, unsigned long n) {
    // A closed file gives 0 without throwing.
    if (!stream.isOpen())
        return 0;
    // A count beyond the range of long becomes -1, which the wrapper refuses as invalid, so the
    // call throws.
    const auto count =
        n > static_cast<unsigned long>(std::numeric_limits<long>::max()) ? -1LL : static_cast<long long>(n);
    const long long got = stream.read(buffer, count);
    if (stream.status == StreamWrapper::OK)
        return static_cast<long>(got);
    // Copied first, because closing can overwrite the wrapper's message.
    const std::string message = stream.message;
    stream.close();
    throw VtException(kind + " file read error: " + message, VT_LOCATION("sharedtools/VtFile"),
                      VT_FILE_READING_FAILED);
}

template <class StreamWrapper> long VtFile<StreamWrapper>::write(const char* buffer, unsigned long n) {
    if (!stream.isOpen())
        return 0;
    const auto count =
        n > static_cast<unsigned long>(std::numeric_limits<long>::max()) ? -1LL : static_cast<long long>(n);
    const long long put = stream.write(buffer, count);
    if (stream.status == StreamWrapper::OK)
        return static_cast<long>(put);
    const std::string message = stream.message;
    stream.close();
    throw VtException(kind + " file write error: " + message, VT_LOCATION("sharedtools/VtFile"),
                      VT_FILE_WRITING_FAILED);
}

template <class StreamWrapper> bool VtFile<StreamWrapper>::close() {
    return stream.close();
}

// The member definitions live in this file, so this instantiation is what other files link
// against.
template class VtFile<VtFStreamWrapper>;
