/*
 * Checks the stacked TS mask file: a six-byte header with the file type, the version and a 16-bit
 * workbench count, then one 287-byte block per workbench, each followed by that workbench's flag
 * bytes. Trees are built in memory from a root StackMaskNode whose children are StackMaskWorkbench
 * objects. save writes them through a path.tmp file, and read returns a fresh tree with the
 * workbenches renumbered by position. The tests cover round trips, the current workbench chosen
 * for each key, which type and version bytes can be read or overwritten, refused inputs, and
 * damaged files, which must give a partial tree or a VtException.
 */
#include "vtlib/base/VtException.h"
#include "vtlib/results/StackMaskFileHandler.h"
#include "vtlib/results/StackMaskWorkbench.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

std::shared_ptr<StackMaskWorkbench> addWorkbench(const std::shared_ptr<StackMaskNode>& root, int32_t id,
                                                 const std::string& name, uint8_t status,
                                                 const std::string& key, const std::vector<uint8_t>& flags) {
    // The id is stored as given, so ids need not match positions; the workbench's parent is root,
    // and it is appended as root's last child.
    auto wb = std::make_shared<StackMaskWorkbench>(id, name, status, key, root);
    wb->flags = flags;
    root->children.push_back(wb);
    return wb;
}

const StackMaskWorkbench& workbench(const std::shared_ptr<StackMaskNode>& root, size_t k) {
    // The cast to a reference throws std::bad_cast if the child is not a workbench, which fails
    // the test.
    return dynamic_cast<const StackMaskWorkbench&>(*root->children.at(k));
}

std::vector<uint8_t> flags(const StackMaskWorkbench& wb) {
    return wb.flags;
}

Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Runs call and requires a VtException with exactly this message and type, whose location shows it
// was thrown by StackMaskFileHandler.
template <class F> void expectVt(F&& call, const std::string& message, VtExceptionType type) {
    try {
        call();
        ADD_FAILURE() << "no exception, expected " << message;
    } catch (const VtException& e) {
        EXPECT_EQ(e.message, message);
        EXPECT_EQ(e.type, type);
        EXPECT_EQ(e.location.rfind("sharedtools/StackMaskFileHandler:", 0), 0u) << e.location;
    }
}

// Three workbenches of two models with ids that are not positions.
std::shared_ptr<StackMaskNode> sampleTree() {
    auto root = std::make_shared<StackMaskNode>();
    addWorkbench(root, 3, "Unedited", 0, "csamt", {1, 1, 1, 1});
    addWorkbench(root, 7, "Edit 1", 1, "csamt", {1, 0, 1, 0});
    addWorkbench(root, 9, "Late gates", 2, "tdem", {0, 1});
    root->currentMap = {{"csamt", 7}, {"tdem", 3}}; // tdem's current workbench carries another key
    root->counter = 10;
    return root;
}

TEST(StackMaskFileHandler, RoundTripRenumbersWorkbenchesAndKeepsCurrentChoices) {
    orvtest::TempDir tmp;
    const std::string path = tmp.file("mask.bin");
    auto root = sampleTree();
    // A 300-character name and a 30-character key test truncation. The key has no currentMap
    // entry, and id 0 matches no position it will hold.
    addWorkbench(root, 0, std::string(300, 'n'), 0, std::string(30, 'k'), {}); // key without an entry

    StackMaskFileHandler::save(path, root);
    // save adds the missing key's entry to the caller's tree, pointing at the id of the workbench
    // that carries that key.
    EXPECT_EQ(root->currentMap.at(std::string(30, 'k')), 0) << "the saved tree gains the key's entry";
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    const Bytes bytes = readBytes(path);
    ASSERT_GE(bytes.size(), 6u);
    // Type 20, version 2, a workbench count of 4 in the next two bytes, then two zero bytes.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 6), (Bytes{20, 2, 4, 0, 0, 0}));
    // Each workbench takes its 287-byte block plus one byte per flag: 6 + 1148 + 4 + 4 + 2 + 0 =
    // 1164.
    EXPECT_EQ(bytes.size(), 6 + 4 * 287 + 4 + 4 + 2 + 0u);

    const auto back = StackMaskFileHandler::read(path);
    EXPECT_EQ(back->kind, StackMaskNode::Root);
    // counter comes back as the number of workbenches read, not the saved value of 10.
    EXPECT_EQ(back->counter, 4);
    ASSERT_EQ(back->children.size(), 4u);
    const struct {
        std::string name;
        uint8_t status;
        std::string key;
        std::vector<uint8_t> flags;
    } expected[] = {
        {"Unedited", 0, "csamt", {1, 1, 1, 1}},
        {"Edit 1", 1, "csamt", {1, 0, 1, 0}},
        {"Late gates", 2, "tdem", {0, 1}},
        {std::string(256, 'n'), 0, std::string(25, 'k'), {}},
    };
    for (size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const StackMaskWorkbench& wb = workbench(back, k);
        EXPECT_EQ(wb.kind, StackMaskNode::Workbench);
        EXPECT_EQ(wb.id, int32_t(k));
        EXPECT_EQ(wb.name, expected[k].name);
        EXPECT_EQ(wb.status, expected[k].status);
        EXPECT_EQ(wb.key, expected[k].key);
        EXPECT_EQ(wb.category, "GENERIC");
        EXPECT_EQ(flags(wb), expected[k].flags);
        EXPECT_EQ(wb.parent.lock(), back);
        EXPECT_TRUE(wb.children.empty());
    }
    // "csamt" stays on its workbench, now numbered 1; "tdem" pointed at a "csamt" workbench
    // and is lost; the new key is current on the workbench that was id 0.
    EXPECT_EQ(back->currentMap, (std::map<std::string, int32_t>{{"csamt", 1}, {std::string(25, 'k'), 3}}));
}

TEST(StackMaskFileHandler, EmptyTreeIsAHeaderOnly) {
    orvtest::TempDir tmp;
    const std::string path = tmp.file("mask.bin");
    StackMaskFileHandler::save(path, std::make_shared<StackMaskNode>());
    // Only the header: type, version and a zero count.
    EXPECT_EQ(readBytes(path), (Bytes{20, 2, 0, 0, 0, 0}));
    const auto root = StackMaskFileHandler::read(path);
    EXPECT_TRUE(root->children.empty());
    EXPECT_EQ(root->counter, 0);
}

TEST(StackMaskFileHandler, VersionsOnReadAndSave) {
    orvtest::TempDir tmp;
    const std::string path = tmp.file("mask.bin");
    StackMaskFileHandler::save(path, sampleTree());
    const Bytes good = readBytes(path);

    const struct {
        uint8_t type, version;
        bool readable;    // read gives the same tree as version 2
        bool replaceable; // a save over it goes through
    } cases[] = {
        {20, 0, true, true},   {20, 2, true, true},     {20, 1, false, true},
        {20, 3, false, false}, {20, 255, false, false}, {19, 0, false, true},
        {19, 1, false, true},  {7, 2, false, true},     {7, 3, false, false},
    };
    // Type 20 with version 0 or 2 can be read, version 1 and anything above 2 are refused as
    // unsupported, and any other type is not a mask file. save checks only the version byte: any
    // target with a version above 2 is kept, whatever its type.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.type) << "/" << int(c.version));
        Bytes file = good;
        file[0] = c.type;
        file[1] = c.version;
        writeBytes(path, file);
        if (c.readable) {
            const auto root = StackMaskFileHandler::read(path);
            ASSERT_EQ(root->children.size(), 3u);
            EXPECT_EQ(flags(workbench(root, 1)), (std::vector<uint8_t>{1, 0, 1, 0}));
        } else if (c.type != 20) {
            expectVt([&] { StackMaskFileHandler::read(path); },
                     "File: " + path + " is not a stacked TS mask file.", VT_INVALID_DATA_FILE);
        } else {
            expectVt([&] { StackMaskFileHandler::read(path); },
                     "Mask File: " + path + " is not supported by this version of Orvanta.",
                     VT_INVALID_DATA_FILE);
        }
        if (c.replaceable) {
            StackMaskFileHandler::save(path, sampleTree());
            // The same tree always saves to the same bytes, so the result can be compared with
            // good.
            EXPECT_EQ(readBytes(path), good);
        } else {
            expectVt([&] { StackMaskFileHandler::save(path, sampleTree()); },
                     "Target file: " + path + " is too new and cannot be overwritten.", VT_INVALID_DATA_FILE);
            EXPECT_EQ(readBytes(path), file) << "a refused save leaves the file alone";
        }
    }
    // A file of one byte has no version byte: not too new.
    writeBytes(path, Bytes{9});
    StackMaskFileHandler::save(path, sampleTree());
    EXPECT_EQ(readBytes(path), good);
}

TEST(StackMaskFileHandler, RefusedInputs) {
    orvtest::TempDir tmp;
    const std::string path = tmp.file("mask.bin");
    // A missing file for read and a missing folder for save both give VT_INVALID_DATA.
    expectVt([&] { StackMaskFileHandler::read(path); }, "Failed to open stacked TS mask file " + path,
             VT_INVALID_DATA);
    expectVt([&] { StackMaskFileHandler::save(tmp.file("no/such/folder/mask.bin"), sampleTree()); },
             "Failed to open the mask file " + tmp.file("no/such/folder/mask.bin"), VT_INVALID_DATA);

    // Two workbenches marked current for one key.
    StackMaskFileHandler::save(path, sampleTree());
    Bytes file = readBytes(path);
    // Offset 6 skips the header; byte 261 of the first block is that workbench's current mark.
    file[6 + 261] = 1; // workbench 0 ("csamt") besides workbench 1
    writeBytes(path, file);
    expectVt([&] { StackMaskFileHandler::read(path); }, "File: " + path + " is corrupted.",
             VT_INVALID_DATA_FILE);

    // More workbenches than the 16-bit count holds: refused, the file untouched.
    StackMaskFileHandler::save(path, sampleTree());
    const Bytes before = readBytes(path);
    auto big = std::make_shared<StackMaskNode>();
    // 65536 is one more than the 16-bit count can hold.
    for (int i = 0; i < 65536; ++i)
        big->children.push_back(std::make_shared<StackMaskWorkbench>(i, "w", 0, "k", big));
    try {
        StackMaskFileHandler::save(path, big);
        ADD_FAILURE() << "65536 workbenches saved";
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_INVALID_ARGUMENT);
        EXPECT_NE(e.message.find("65536"), std::string::npos) << e.message;
    }
    EXPECT_EQ(readBytes(path), before);
    // 65535 workbenches, the most the count allows, save and all read back.
    big->children.pop_back();
    StackMaskFileHandler::save(path, big);
    EXPECT_EQ(StackMaskFileHandler::read(path)->children.size(), 65535u);
}

TEST(StackMaskFileHandler, FailedSaveKeepsTheOldFile) {
    orvtest::TempDir tmp;
    const std::string path = tmp.file("mask.bin");
    StackMaskFileHandler::save(path, sampleTree());
    const Bytes before = readBytes(path);
    // The temporary file cannot be made: the save fails before it touches the target.
    std::filesystem::create_directory(path + ".tmp");
    auto other = std::make_shared<StackMaskNode>();
    addWorkbench(other, 0, "Other", 1, "x", {0, 0});
    EXPECT_THROW(StackMaskFileHandler::save(path, other), VtException);
    EXPECT_EQ(readBytes(path), before);
}

TEST(StackMaskFileHandler, DamagedFilesGivePartialTreesNeverCrashes) {
    orvtest::TempDir tmp;
    const std::string path = tmp.file("mask.bin");
    StackMaskFileHandler::save(path, sampleTree());
    const Bytes good = readBytes(path);

    // Cut inside the stack bytes of the last record: that workbench has fewer items.
    writeBytes(path, Bytes(good.begin(), good.end() - 1));
    auto root = StackMaskFileHandler::read(path);
    ASSERT_EQ(root->children.size(), 3u);
    // The last record's flags {0, 1} lose their final byte.
    EXPECT_EQ(flags(workbench(root, 2)), (std::vector<uint8_t>{0}));

    // Cut inside the block of the second record: its missing bytes read as zero.
    writeBytes(path, Bytes(good.begin(), good.begin() + 6 + 287 + 4 + 10));
    root = StackMaskFileHandler::read(path);
    ASSERT_EQ(root->children.size(), 2u);
    EXPECT_EQ(workbench(root, 1).name, "Edit 1");
    EXPECT_TRUE(workbench(root, 1).flags.empty());
    // The third record is gone, so counter comes back as 2.
    EXPECT_EQ(root->counter, 2);

    // Counts far beyond the file: no more workbenches or items than the bytes hold.
    Bytes huge = good;
    // Bytes 2 and 3 set the count to 65535, and bytes 257 to 260 of the first block, its item
    // count, become 0xFFFFFFFF.
    huge[2] = huge[3] = 0xFF;
    for (int b = 0; b < 4; ++b)
        huge[6 + 257 + b] = 0xFF;
    writeBytes(path, huge);
    root = StackMaskFileHandler::read(path);
    ASSERT_EQ(root->children.size(), 1u);
    // The first workbench takes every byte after its block as items, 877 - 293 = 584, leaving
    // nothing for further workbenches.
    EXPECT_EQ(workbench(root, 0).flags.size(), good.size() - 6 - 287);

    // A corpus of truncations and random corruptions: a tree or a VtException, nothing else.
    const unsigned seed = std::getenv("ORV_SEED") ? unsigned(std::stoul(std::getenv("ORV_SEED"))) : 20261213u;
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    // Every seventh length, from the empty file to the whole one.
    for (size_t cut = 0; cut <= good.size(); cut += 7) {
        writeBytes(path, Bytes(good.begin(), good.begin() + std::ptrdiff_t(cut)));
        try {
            StackMaskFileHandler::read(path);
        } catch (const VtException&) {
        }
    }
    for (int trial = 0; trial < 200; ++trial) {
        Bytes bad = good;
        for (int n = 0; n < 6; ++n)
            bad[random() % bad.size()] = uint8_t(random());
        // Byte 0 is set back to type 20 so that most trials get past the type check and into the
        // records.
        bad[0] = 20;
        writeBytes(path, bad);
        try {
            const auto tree = StackMaskFileHandler::read(path);
            size_t items = 0;
            for (size_t k = 0; k < tree->children.size(); ++k)
                items += workbench(tree, k).flags.size();
            // Each item is one byte of the file, so the total can never be more than the file's
            // size.
            EXPECT_LE(items, bad.size());
        } catch (const VtException&) {
        }
    }
}

} // namespace
