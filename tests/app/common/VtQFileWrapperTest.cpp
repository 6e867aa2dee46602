/*
 * Tests VtQFileWrapper, a file object over Qt that reports each outcome through a public status
 * and message as well as through return values. openModeFor turns the wrapper's mode and type
 * enums into QIODevice flags, with a fallback for unknown modes. One file is written through one
 * wrapper and read back through another, so opening, writing, flushing, seeking and reading are
 * checked in turn, with failures on the wrong kind of access. Any successful call resets the
 * status to OK and clears the message.
 */
#include "common/VtQFileWrapper.h"
#include "QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(VtQFileWrapper, OpenModes) {
    using M = QIODevice;
    struct Case {
        int mode;
        int type;
        QIODevice::OpenMode flags;
    };
    // Modes 0 to 3 are read, write, append and read-write; any non-zero type, 5 included, adds
    // Text; unknown modes such as 7 and -1 open read-only.
    const Case cases[] = {
        {0, 0, M::ReadOnly},
        {0, 1, M::ReadOnly | M::Text},
        {1, 0, M::WriteOnly},
        {1, 5, M::WriteOnly | M::Text},
        {2, 0, M::WriteOnly | M::Append},
        {2, 1, M::WriteOnly | M::Append | M::Text},
        {3, 0, M::ReadWrite},
        {3, 1, M::ReadWrite | M::Text},
        {7, 0, M::ReadOnly},
        {-1, 0, M::ReadOnly},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VtQFileWrapper::openModeFor(static_cast<VtFileOpenMode>(c.mode),
                                              static_cast<VtFileOpenType>(c.type)),
                  c.flags)
            << c.mode << "/" << c.type;
}

TEST(VtQFileWrapper, ReportsThroughStatusAndMessage) {
    QTemporaryDir tmp;
    const std::string path = tmp.filePath("f.bin").toStdString();

    VtQFileWrapper reader;
    // The file does not exist yet, so opening it for reading fails.
    EXPECT_FALSE(reader.open(path, VT_FILE_READ, VT_FILE_BINARY));
    EXPECT_EQ(reader.status, VtQFileWrapper::OPEN_FAILED);
    EXPECT_FALSE(reader.message.empty());
    EXPECT_FALSE(reader.isOpen());

    VtQFileWrapper writer;
    ASSERT_TRUE(writer.open(path, VT_FILE_WRITE, VT_FILE_BINARY));
    EXPECT_EQ(writer.status, VtQFileWrapper::OK);
    EXPECT_EQ(writer.write("abcdef", 6), 6);
    // Stream insertion writes nothing; the final check of the file's contents shows only the six
    // written bytes.
    writer << "ignored";
    EXPECT_TRUE(writer.flush());
    // Reading a write-only file returns -1 and records READ_FAILED with a message.
    EXPECT_EQ(writer.read(nullptr, 1), -1); // write-only
    EXPECT_EQ(writer.status, VtQFileWrapper::READ_FAILED);
    EXPECT_FALSE(writer.message.empty());
    EXPECT_TRUE(writer.close());

    // Unknown mode 7 opens the file for reading.
    ASSERT_TRUE(reader.open(path, static_cast<VtFileOpenMode>(7), VT_FILE_BINARY));
    EXPECT_TRUE(reader.message.empty());
    EXPECT_TRUE(reader.seekTo(4));
    char buf[8] = {};
    // Seeking to byte 4 of a 6-byte file leaves 2 bytes, so a request for 8 returns 2; buf is
    // zeroed, so "ef" is terminated.
    EXPECT_EQ(reader.read(buf, 8), 2);
    EXPECT_STREQ(buf, "ef");
    // At the end of the file, read returns 0 with status OK.
    EXPECT_EQ(reader.read(buf, 8), 0); // end of file is no failure
    EXPECT_EQ(reader.status, VtQFileWrapper::OK);
    EXPECT_EQ(reader.write("x", 1), -1);
    EXPECT_EQ(reader.status, VtQFileWrapper::WRITE_FAILED);
    EXPECT_TRUE(reader.seekTo(0)); // success clears the failure
    EXPECT_EQ(reader.status, VtQFileWrapper::OK);
    EXPECT_TRUE(reader.message.empty());
    // A negative offset is refused with SEEK_FAILED.
    EXPECT_FALSE(reader.seekTo(-1));
    EXPECT_EQ(reader.status, VtQFileWrapper::SEEK_FAILED);

    QFile check(QString::fromStdString(path));
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("abcdef")); // the insertion wrote nothing
}
