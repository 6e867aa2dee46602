// Older mask files (versions 2, 3 and 4) are converted in place to the current version, keeping
// their content in a backup beside them.
#include "MaskFixtures.h"

#include "sites/VTMask.h"
#include "support/TempDir.h"
#include "vtlib/results/MTResultFileHandler.h"

#include <gtest/gtest.h>

#include <QFileInfo>

using namespace maskfx;

namespace {
// The same site text is written into each fixture file and handed to every VTMask constructed in
// this file.
const std::string site = "{conv}";

// Writes the plot cache that conversion reads for one workbench: carriedInt holds the workbench
// id, combined carries the flag that version 4 turns into an editing type, and each frequency in
// freqs becomes one cached result.
void writeCache(const orvtest::TempDir& dir, int workbench, const std::vector<double>& freqs, uint16_t combined) {
    MTResultFileHandler h;
    h.carriedInt = workbench; // the workbench id at offset 2
    h.combined = combined;
    for (double f : freqs) {
        CrossPowerAvgOut avg;
        avg.frequency = f;
        // Results are keyed by frequency, so a repeated frequency collapses into one entry;
        // converted group frequencies are matched against these keys.
        h.results[f] = avg;
    }
    // The file name is plot_cache_<workbench>.bin. An ASSERT inside a void helper only leaves the
    // helper, so the calling test keeps running after a failed save.
    ASSERT_TRUE(h.save(dir.file("plot_cache_" + std::to_string(workbench) + ".bin")));
}

// Version 2: a 19370-byte block with 16 group slots, then 101-byte frequency records.
Bytes version2(const std::vector<std::vector<std::string>>& groups) {
    // 778 + 16 * 1162 = 19370, so the block ends exactly after the sixteenth group slot.
    Bytes b(19370, 0);
    b[0] = 7;
    // Byte 1 is the version byte; the first test expects it to read 5 after conversion.
    b[1] = 2;
    putText(b, 514, site);
    b[764] = uint8_t(groups.size());
    b[765] = 1;
    for (size_t g = 0; g < groups.size(); ++g) {
        // Slot g starts at 778 + 1162 * g, for example 1940 for the second group.
        uint8_t* slot = &b[778 + 1162 * g];
        slot[0] = uint8_t(g + 1);
        putText(b, 778 + 1162 * g + 7, "Old " + std::to_string(g + 1));
        putText(b, 778 + 1162 * g + 135, "notes");
        // The last two bytes of the slot give how many frequency records follow for this group.
        orvtest::putU16(slot + 1159, uint16_t(groups[g].size()));
    }
    for (size_t g = 0; g < groups.size(); ++g)
        for (const std::string& text : groups[g]) {
            Bytes r(101, 0);
            // Each record names its group by the 1-based slot number, and the frequency is written
            // as text from byte 1.
            r[0] = uint8_t(g + 1);
            std::memcpy(&r[1], text.data(), text.size());
            r[21] = 2;
            orvtest::putU16(&r[22], 0);
            orvtest::putF64(&r[27], 100);
            orvtest::putF64(&r[35], 1);
            orvtest::putF64(&r[45], 1.0);
            orvtest::putF64(&r[53], -1.0);
            orvtest::putU16(&r[61], 1);
            orvtest::putF64(&r[66], -1);
            orvtest::putF64(&r[74], -1);
            orvtest::putF64(&r[84], 181);
            orvtest::putF64(&r[92], 181);
            append(b, r);
        }
    return b;
}

// Version 3: version-5 master bytes 0-267, 256-byte headers with a deleted flag at 75 and the
// data fields at 145-170, 128-byte frequency records with the frequency as text at 5.
Bytes version3(bool deleteSecond, uint8_t mpCount = 1) {
    Bytes file = master(3, site, 2, 1);
    orvtest::putU16(&file[280], 1);
    // Frequency data starts after the 512-byte master and the two 256-byte headers, at 1024.
    const int64_t data = 512 + 2 * 256;
    for (uint32_t g = 0; g < 2; ++g) {
        Bytes h(256, 0);
        orvtest::putU32(&h[0], g + 1);
        putText(h, 11, "Bench");
        h[75] = (deleteSecond && g == 1) ? 1 : 0;
        // Each group gets one frequency record plus two mpRecord entries, so its block starts at
        // 1024 + g * 384: 1024 for group 0 and 1408 for group 1.
        putU64(&h[145], uint64_t(data + g * 3 * 128));
        orvtest::putU16(&h[153], 1);
        orvtest::putU32(&h[155], g + 1);
        // The count 3 matches the three 128-byte records appended for each group below.
        orvtest::putU32(&h[163], 3);
        append(file, h);
    }
    for (uint32_t g = 0; g < 2; ++g) {
        Bytes f(128, 0);
        orvtest::putU32(&f[0], g + 1);
        putText(f, 5, "10.24");
        f[31] = 2;
        // An mpCount of 1 is the well-formed value; the bad-curve test passes 2.
        f[32 + C_MP] = mpCount;
        orvtest::putU16(&f[64 + C_TYPE], 1);
        f[64 + C_MP] = 1;
        append(file, f);
        append(file, mpRecord(3, 10, 1, 1, -1));
        append(file, mpRecord(3, -1, -1, 181, 181));
    }
    return file;
}

QString path(const orvtest::TempDir& dir, const std::string& name = "mask") {
    return QString::fromStdString(dir.file(name));
}
} // namespace

// A root row plus one workbench per old group gives 3 rows. Group frequencies found in workbench
// 0's cache keep their values.
TEST(MaskConversion, Version2BecomesTwoWorkbenchesWithFrequenciesFromTheUneditedCache) {
    orvtest::TempDir dir;
    writeCache(dir, 0, {1.5, 10.24, 100}, 1);
    const Bytes old = version2({{"10.24", "100", "7.77"}, {"1.5", "100", "10.24"}});
    orvtest::writeFileBytes(dir.file("mask"), old);
    VTMask mask(path(dir), QString::fromStdString(site));
    ASSERT_EQ(mask.loadError(), 0u);
    ASSERT_EQ(mask.model()->rowCount(), 3);
    const QModelIndex a = mask.model()->index(1, 0), b = mask.model()->index(2, 0);
    EXPECT_EQ(a.data(WorkbenchNameRole).toString(), "Workbench of Old 1");
    EXPECT_EQ(a.data(MPIdRole).toUInt(), a.data(WorkbenchIdRole).toUInt());
    EXPECT_EQ(a.data(EditingTypeRole).toUInt(), 1u);
    // 7.77 is not in the cache, so it becomes 0 and sorts first.
    EXPECT_EQ(mask.getEditedFrequenciesFromIdx(a), (QList<double>{0.0, 10.24, 100}));
    EXPECT_EQ(mask.getEditedFrequenciesFromIdx(b), (QList<double>{1.5, 10.24, 100}));
    EXPECT_EQ(orvtest::readFileBytes(dir.file("mask.bak")), old);
    // Besides mask.bak, which holds the original bytes, the conversion also leaves a mask.bak4
    // file.
    EXPECT_TRUE(QFileInfo::exists(path(dir, "mask.bak4")));
    EXPECT_EQ(orvtest::readFileBytes(dir.file("mask"))[1], 5);

    orvtest::TempDir bare; // no plot cache: every frequency 0
    orvtest::writeFileBytes(bare.file("mask"), version2({{"10.24"}}));
    VTMask noCache(path(bare), QString::fromStdString(site));
    EXPECT_EQ(noCache.getEditedFrequenciesFromIdx(noCache.model()->index(1, 0)), QList<double>{0.0});
}

TEST(MaskConversion, Version3DropsDeletedGroupsAndFailsWholeOnBadCurves) {
    orvtest::TempDir dir;
    writeCache(dir, 0, {10.24}, 1);
    // Checks that an existing backup is never overwritten.
    orvtest::writeFileBytes(dir.file("mask.bak3"), {1, 2, 3}); // stale backup from an earlier run
    const Bytes old = version3(true);
    orvtest::writeFileBytes(dir.file("mask"), old);
    {
        VTMask mask(path(dir), QString::fromStdString(site));
        ASSERT_EQ(mask.loadError(), 0u);
        // The root plus only the group whose deleted flag is clear.
        EXPECT_EQ(mask.model()->rowCount(), 2);
        EXPECT_EQ(mask.getEditedFrequenciesFromIdx(mask.model()->index(1, 0)), QList<double>{10.24});
        EXPECT_EQ(mask.currentOutputMode(), OutputImpedance);
    }
    EXPECT_EQ(orvtest::readFileBytes(dir.file("mask.bak3")), (Bytes{1, 2, 3}));
    // Because mask.bak3 is already taken, the new backup gets the .1 suffix and holds the original
    // bytes.
    EXPECT_EQ(orvtest::readFileBytes(dir.file("mask.bak3.1")), old);

    orvtest::TempDir bad;
    const Bytes broken = version3(false, 2);
    orvtest::writeFileBytes(bad.file("mask"), broken);
    Capture quiet;
    VTMask mask(path(bad), QString::fromStdString(site));
    // The bad curve fails the whole load with error 16. Only the root row remains, the mask file
    // is left untouched, and a backup of it has still been written.
    EXPECT_EQ(mask.loadError(), 16u);
    EXPECT_EQ(mask.model()->rowCount(), 1);
    EXPECT_EQ(orvtest::readFileBytes(bad.file("mask")), broken);
    EXPECT_EQ(orvtest::readFileBytes(bad.file("mask.bak3")), broken);
}

TEST(MaskConversion, Version4TakesTheEditingTypeFromEachWorkbenchsCache) {
    orvtest::TempDir dir;
    // Both converted workbenches need their own cache, because version 4 takes each group's
    // editing type from it.
    writeCache(dir, 0, {1}, 1);
    writeCache(dir, 2, {1}, 1);
    writeCache(dir, 3, {1}, 0);
    Bytes file = master(4, site, 2, 0);
    for (uint32_t wb : {2u, 3u}) {
        Group g;
        g.uid = wb;
        g.wb = wb;
        g.edit = 0; // undefined in version 4
        append(file, groupHeader(g));
    }
    orvtest::writeFileBytes(dir.file("mask"), file);
    VTMask mask(path(dir), QString::fromStdString(site));
    ASSERT_EQ(mask.loadError(), 0u);
    // A cache with combined 1 gives editing type 1, and one with combined 0 gives type 0.
    EXPECT_EQ(mask.getIndexByWorkbenchId(2).data(EditingTypeRole).toUInt(), 1u);
    EXPECT_EQ(mask.getIndexByWorkbenchId(3).data(EditingTypeRole).toUInt(), 0u);
    EXPECT_EQ(orvtest::readFileBytes(dir.file("mask.bak4")), file);
}
