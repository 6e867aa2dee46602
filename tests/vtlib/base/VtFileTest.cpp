/*
 * Drives VtFile over VtFStreamWrapper in a temporary directory unique to each test. It covers
 * writing, reading back through a backslashed path, appending, a short read that throws and closes
 * the file, and open failures reported as VtException with the file-kind prefix. It then uses the
 * wrapper directly to show that read and seek failures are reported through status codes, and that
 * a failed read does not stop a later seek.
 */
#include "vtlib/base/VtException.h"
#include "vtlib/base/VtFStreamWrapper.h"
#include "vtlib/base/VtFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class VtFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory name joins the test name and the process id, so tests and concurrent runs
        // do not share files. SetUp removes any leftover directory first.
        dir = fs::temp_directory_path() /
              ("vtfile_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string path(const std::string& name) const { return (dir / name).string(); }
    static std::string slurp(const std::string& p) {
        std::ifstream f(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

    fs::path dir;
};

using File = VtFile<VtFStreamWrapper>;

} // namespace

TEST_F(VtFileTest, WriteThenReadBackThroughBackslashPath) {
    const std::string p = path("a.bin");
    {
        File out("TBL", p, VT_FILE_WRITE, VT_FILE_BINARY);
        EXPECT_EQ(out.write("0123456789", 10), 10);
        EXPECT_TRUE(out.close());
    }
    std::string backslashed = p;
    // Every '/' becomes '\\'. The open must still find the file, so VtFile accepts backslash
    // separators.
    for (char& c : backslashed)
        if (c == '/')
            c = '\\';
    File in("TBL", backslashed, VT_FILE_READ, VT_FILE_BINARY);
    char buf[10];
    EXPECT_EQ(in.read(buf, 10), 10);
    EXPECT_EQ(std::string(buf, 10), "0123456789");

    File app("TBL", p, VT_FILE_APPEND, VT_FILE_BINARY);
    EXPECT_EQ(app.write("ab", 2), 2);
    app.close();
    EXPECT_EQ(slurp(p), "0123456789ab");
}

TEST_F(VtFileTest, ShortReadThrowsAndClosesFile) {
    { std::ofstream(path("b.bin"), std::ios::binary) << std::string(20, 'x'); }
    File in("TBL", path("b.bin"), VT_FILE_READ, VT_FILE_BINARY);
    char buf[32];
    try {
        // The file holds 20 bytes but 32 are asked for, which throws instead of returning a
        // partial count.
        in.read(buf, 32);
        FAIL() << "no exception";
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_FILE_READING_FAILED);
        EXPECT_EQ(std::string(e.what()).rfind("TBL file read error: ", 0), 0u) << e.what();
        EXPECT_EQ(e.location.rfind("sharedtools/VtFile:", 0), 0u);
    }
    EXPECT_FALSE(in.isOpen());
    // Once the throw has closed the file, reads return 0 without throwing.
    EXPECT_EQ(in.read(buf, 4), 0);
}

TEST_F(VtFileTest, OpenFailures) {
    struct Case {
        std::string path;
        VtFileOpenMode mode;
        VtExceptionType type;
        std::string prefix;
    };
    // The first constructor argument only names the file kind in messages. Read-write on a missing
    // file fails like read, and the check after the loop shows it creates no file.
    const Case cases[] = {
        {"", VT_FILE_READ, VT_INVALID_ARGUMENT, "Cannot open MT Result file with empty path."},
        {path("missing.bin"), VT_FILE_READ, VT_FILE_READING_FAILED, "Cannot open MT Result file: "},
        {path("missing.bin"), VT_FILE_READ_WRITE, VT_FILE_READING_FAILED, "Cannot open MT Result file: "},
        {path("no/such/dir/x.bin"), VT_FILE_WRITE, VT_FILE_READING_FAILED, "Cannot open MT Result file: "},
    };
    for (const auto& c : cases) {
        try {
            File f("MT Result", c.path, c.mode, VT_FILE_BINARY);
            ADD_FAILURE() << "opened " << c.path;
        } catch (const VtException& e) {
            EXPECT_EQ(e.type, c.type) << c.path;
            EXPECT_EQ(std::string(e.what()).rfind(c.prefix, 0), 0u) << e.what();
            // For system failures the message continues past the prefix with the system's error
            // text.
            if (c.type == VT_FILE_READING_FAILED) {
                EXPECT_GT(std::string(e.what()).size(), c.prefix.size()) << "no system error text";
            }
        }
    }
    EXPECT_FALSE(fs::exists(path("missing.bin")));
}

TEST_F(VtFileTest, WrapperSeekFlushAndTextInsertion) {
    // On a wrapper that was never opened, flush reports success and insertion does nothing,
    // leaving status 0 and no message.
    VtFStreamWrapper closed;
    EXPECT_TRUE(closed.flush());
    closed << "text" << 5u;
    EXPECT_EQ(closed.status, 0);
    EXPECT_TRUE(closed.message.empty());

    VtFStreamWrapper out;
    ASSERT_TRUE(out.open(path("t.txt"), VT_FILE_WRITE, VT_FILE_TEXT));
    // Unsigned numbers, including unsigned short, are written as decimal text.
    out << "n=" << std::string("x") << 42u << static_cast<unsigned short>(7) << "\n";
    EXPECT_EQ(out.status, 0);
    EXPECT_TRUE(out.flush());
    EXPECT_TRUE(out.close());
    EXPECT_EQ(slurp(path("t.txt")), "n=x427\n");

    VtFStreamWrapper in;
    ASSERT_TRUE(in.open(path("t.txt"), VT_FILE_READ, VT_FILE_BINARY));
    EXPECT_TRUE(in.seekTo(2));
    EXPECT_EQ(in.status, 0);
    char c = 0;
    EXPECT_EQ(in.read(&c, 1), 1);
    EXPECT_EQ(c, 'x');
    // Reading past the end, then seeking back, must leave the stream usable.
    char buf[16];
    EXPECT_EQ(in.read(buf, 16), 0);
    EXPECT_EQ(in.status, VtFStreamWrapper::READ_FAILED);
    EXPECT_TRUE(in.seekTo(0));
    EXPECT_EQ(in.read(&c, 1), 1);
    EXPECT_EQ(c, 'n');
    // A refused move is reported, not thrown.
    EXPECT_FALSE(in.seekTo(-5));
    EXPECT_EQ(in.status, VtFStreamWrapper::SEEK_FAILED);
    EXPECT_TRUE(in.seekTo(1));
}
