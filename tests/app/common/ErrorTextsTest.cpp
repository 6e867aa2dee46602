/*
 * Checks the tables that turn error codes into dialog titles, file error messages and save-result
 * texts. The title and message helpers cast plain integers to VtExceptionType, so the tables can
 * list codes by number. That lets them include values outside the named range, such as -1 and
 * 1000, to pin down the fallbacks. A further test ties each QFileDevice error both to the message
 * of a code and to the exception type raised for it.
 */
#include "QtPrinters.h"
#include "common/VeltropUtil.h"

#include <gtest/gtest.h>

namespace {
// Any int is cast, so out-of-range codes reach the lookup unchanged.
QString title(int type) {
    return VeltropUtil::getVtExceptionErrorFromCode(static_cast<VtExceptionType>(type));
}
std::string message(int type, const QString& path) {
    return VeltropUtil::getExceptionFileErrorMsg(static_cast<VtExceptionType>(type), path);
}
// Expected for every code that has no file-specific message.
const std::string UNKNOWN = "An unknown error has occurred. Please contact Veltrop support";
} // namespace

// Codes 0 to 34 each have an entry; 28 and every code outside that range, such as 35, 1000 and -1,
// give Error, while 15 and 24, and 16 and 23, share titles.
TEST(ErrorTexts, EveryTitleAndTheFallback) {
    const std::vector<std::pair<int, const char*>> titles = {
        {0, "Logic Error"},
        {1, "Domain Error"},
        {2, "Invalid Argument Error"},
        {3, "Invalid Length Error"},
        {4, "Index Out Of Range"},
        {5, "Runtime Error"},
        {6, "Overflow Error"},
        {7, "Underflow Error"},
        {8, "Range Error"},
        {9, "Channel Not Found"},
        {10, "Invalid JSON tag"},
        {11, "Invalid recmeta.json"},
        {12, "Invalid Prameter"},
        {13, "Invalid Data"},
        {14, "Cannot Read/Write"},
        {15, "Writing Failed"},
        {16, "Reading Failed"},
        {17, "Copy Failed"},
        {18, "File Exists"},
        {19, "Files Exist"},
        {20, "Failed To Remove File"},
        {21, "Failed to open file"},
        {22, "Invalid Data File"},
        {23, "Reading Failed"},
        {24, "Writing Failed"},
        {25, "Invalid directory"},
        {26, "Open Orvanta Project Failed"},
        {27, "UNKNOWN ERROR"},
        {28, "Error"},
        {29, "Unidentified Sensor Type"},
        {30, "Invalid Input"},
        {31, "Sensor serial is not supported"},
        {32, "Connection Failed"},
        {33, "Unsupported Receiver"},
        {34, "Processing Incomplete"},
        {35, "Error"},
        {1000, "Error"},
        {-1, "Error"},
    };
    // The code is streamed into the failure text, so a mismatch names its entry.
    for (const auto& [type, expected] : titles)
        EXPECT_EQ(title(type), QString(expected)) << "type " << type;
}

TEST(ErrorTexts, EveryFileMessageWithItsPath) {
    const QString p = "/data/a.bin";
    // Adjacent string literals are joined, so each split entry is one message. Codes 15 and 24
    // share one text, as do 16 and 23, and codes without a file message, such as 13 and 27, give
    // the fallback.
    const std::vector<std::pair<int, std::string>> messages = {
        {14, "An error occurred.\n\nEither you don't have permission to read/write to /data/a.bin or the "
             "location "
             "is not accessible."},
        {15,
         "An error occurred.\n\nEither you don't have permission to write to /data/a.bin or the location is "
         "not writable."},
        {24,
         "An error occurred.\n\nEither you don't have permission to write to /data/a.bin or the location is "
         "not writable."},
        {16,
         "An error occurred.\n\nEither you don't have permission to read from /data/a.bin or the location is "
         "not readable."},
        {23,
         "An error occurred.\n\nEither you don't have permission to read from /data/a.bin or the location is "
         "not readable."},
        {17, "An error occurred.\n\nEither you don't have permission to copy to /data/a.bin or the location "
             "is not "
             "writable."},
        {18, "An error occurred.\n\nThe file /data/a.bin already exists."},
        {19, "An error occurred.\n\nThe following files already exist in the project:\n/data/a.bin"},
        {20, "The file /data/a.bin could not be removed.\n\nEither you don't have permission to remove this "
             "file, "
             "or the location is not accessible."},
        {21, "An error occurred.\n\nThe file /data/a.bin does not exist."},
        {22, "Failed to parse data in the file /data/a.bin.\n\nThe file may be damaged or corrupted."},
        {25, "An error occurred.\n\nThe directory /data/a.bin does not exist."},
        {26, "This folder /data/a.bin is not a valid Orvanta project"},
        {13, UNKNOWN},
        {27, UNKNOWN},
        {-1, UNKNOWN},
        {1000, UNKNOWN},
    };
    for (const auto& [type, expected] : messages)
        EXPECT_EQ(message(type, p), expected) << "type " << type;

    // An empty path leaves a double blank where it stood.
    EXPECT_EQ(message(18, QString()), "An error occurred.\n\nThe file  already exists.");
    // UTF-8 on the way out.
    EXPECT_EQ(message(21, QString::fromUtf8("/d/Ω.txt")),
              "An error occurred.\n\nThe file /d/Ω.txt does not exist.");
}

// messageType names the code whose message a file error must produce; withPath says whether that
// message carries the path or an empty one; thrownType is the exception type the error maps to.
// RemoveError and FILE_EXISTS_ERROR give their messages without the path, and OpenError and
// NoError both fall back to the unknown type and message.
TEST(ErrorTexts, QtFileErrorsMapToTypesAndMessages) {
    struct Case {
        QFileDevice::FileError error;
        int messageType;
        bool withPath;
        VtExceptionType thrownType;
    };
    const Case cases[] = {
        {QFileDevice::ReadError, 16, true, VT_FILE_READING_FAILED},
        {QFileDevice::WriteError, 15, true, VT_FILE_WRITING_FAILED},
        {QFileDevice::RemoveError, 20, false, VT_FAILED_TO_REMOVE_FILE},
        {QFileDevice::PermissionsError, 14, true, VT_CANNOT_READ_WRITE},
        {QFileDevice::CopyError, 17, true, VT_COPY_FAILED},
        {VeltropUtil::FILE_EXISTS_ERROR, 18, false, VT_FILE_EXISTS},
        {QFileDevice::OpenError, 27, false, VT_UNKNOWN_ERROR},
        {QFileDevice::NoError, 27, false, VT_UNKNOWN_ERROR},
    };
    for (const Case& c : cases) {
        // The file-error overload is compared with the code overload, so the two stay in step
        // without repeating the texts.
        EXPECT_EQ(VeltropUtil::getExceptionFileErrorMsg(c.error, "/a"),
                  message(c.messageType, c.withPath ? "/a" : ""))
            << "error " << c.error;
        EXPECT_EQ(VeltropUtil::getExceptionTypeFromFileError(c.error), c.thrownType) << "error " << c.error;
    }
}

// Codes 0 to 4 have their own text; 5 and -1 both read Unknown.
TEST(ErrorTexts, SaveResults) {
    const std::vector<std::pair<int, const char*>> results = {
        {0, "Success"},     {1, "Recording not found"}, {2, "Read only"},
        {3, "Write error"}, {4, "Invalid Index"},       {5, "Unknown"},
        {-1, "Unknown"},
    };
    for (const auto& [code, expected] : results)
        EXPECT_EQ(VeltropUtil::getErrMsgFromCode(static_cast<SaveJsonCode>(code)), QString(expected)) << code;
}
