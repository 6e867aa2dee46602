// The mask file: its bytes, how workbenches are packed, load errors, damaged files and saves
// that must not lose the previous file.
#include "MaskFixtures.h"

#include "sites/VTMask.h"
#include "support/PeakMemory.h"
#include "support/TempDir.h"
#include "vtlib/base/VtException.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cmath>
#include <csignal>
#include <sys/resource.h>

using namespace maskfx;
using orvtest::getF64;
using orvtest::getU16;
using orvtest::getU32;

namespace {
// The same site id is written into every synthetic file and passed to each VTMask. Flipping one of
// its bytes in the master header is enough to make loading fail with 16.
const QString site = "{0f2c5d1e-1111-2222-3333-444455556666}";

// Each test keeps its file as "mask" alone in its own temporary folder, which is what lets the
// failed-save test expect exactly one file there.
QString maskPath(const orvtest::TempDir& dir) {
    return QString::fromStdString(dir.file("mask"));
}

// Marks the range as not empty. The same value is used both to write through modifyMaskData and to
// compare with what loading returns.
MPMaskRange range(quint16 curve, double min, double max, double start, double end) {
    MPMaskRange r;
    r.curve = curve;
    r.magMin = min;
    r.magMax = max;
    r.phaseStart = start;
    r.phaseEnd = end;
    r.empty = false;
    return r;
}

// Index i is false when divisible by 3: false, true, true, repeating, so 40 of the 120 flags are
// false.
RobustMaskData flags120() {
    RobustMaskData f(120);
    for (size_t i = 0; i < f.size(); ++i)
        f[i] = (i % 3) != 0;
    return f;
}

// One workbench holding a robust filter (120 flags at 1 Hz), an XY wrap range at 1 Hz and one
// XY time range at each of 1 Hz and 10 Hz.
QModelIndex buildWorkbench(VTMask& mask) {
    const QModelIndex wb = mask.newMaskGroup(1, "Bench", {{OutputModeRole, 0}}, CPWorkbench, OutputResistivity);
    QAbstractItemModel* m = mask.model();
    // Ids 2, 3 and 4 reappear in the group header as its robust, magnitude/phase and time ids.
    m->setData(wb, 2u, RobustIdRole);
    m->setData(wb, "Robust A", RobustNameRole);
    m->setData(wb, 1, RobustAlgorithmRole);
    // Attack 0.25 and reject 0.2 are stored in each robust record scaled by 10000, as 2500 and
    // 2000.
    m->setData(wb, 0.25, RobustAttackRole);
    m->setData(wb, 0.2, RobustRejectRole);
    m->setData(wb, 3u, MPIdRole);
    m->setData(wb, "Sector", MPNameRole);
    m->setData(wb, 4u, TimeIdRole);
    m->setData(wb, "Storm", TimeNameRole);
    EXPECT_TRUE(mask.modifyMaskData(CurveXY, wb, RobustDataRole, QVariant::fromValue(flags120()), 1.0, false));
    EXPECT_TRUE(mask.modifyMaskData(CurveXY, wb, MPDataRole,
                                    QVariant::fromValue(range(0, 1, 100, 170 * M_PI / 180, -170 * M_PI / 180)), 1.0,
                                    false));
    EXPECT_TRUE(mask.modifyMaskData(CurveXY, wb, TimeDataRole,
                                    QVariant::fromValue(QList<TimeMaskRange>{{0, 1000, 2000}}), 1.0, false));
    // A second frequency, 10 Hz, is created here, so the group header later counts two
    // frequencies.
    EXPECT_TRUE(mask.modifyMaskData(CurveXY, wb, TimeDataRole,
                                    QVariant::fromValue(QList<TimeMaskRange>{{0, 3000, 4000}}), 10.0, false));
    return wb;
}

std::vector<uint8_t> readBytes(const QString& path) {
    return orvtest::readFileBytes(path.toStdString());
}

// Lowers the file-size limit for the scope; writes beyond it fail with EFBIG.
struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t bytes) {
        // SIGXFSZ is ignored so that writing past the limit fails with EFBIG instead of ending the
        // test process.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit lower = old;
        // Only the soft limit is lowered. The hard limit is kept, so the destructor can raise the
        // soft limit back without privileges.
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
    rlimit old{};
};
} // namespace

TEST(MaskFile, AWorkbenchWithAllThreeMasksIsWrittenByteForByte) {
    orvtest::TempDir dir;
    {
        VTMask mask(maskPath(dir), site);
        buildWorkbench(mask);
        ASSERT_TRUE(mask.save());
    }
    const auto b = readBytes(maskPath(dir));
    // master, one header, then at 1 Hz: frequency, XY range, 1 time, 3 robust, YX range;
    // at 10 Hz: frequency, XY range, 1 time, YX range.
    const size_t data = 512 + 256, f1 = data, f10 = data + 7 * 128;
    // With data at 768, the 1 Hz block holds seven 128-byte records and ends at 768 + 896 = 1664,
    // where the 10 Hz block starts. Its four records end the file at 2176 bytes.
    ASSERT_EQ(b.size(), f10 + 4 * 128);
    EXPECT_EQ(b[M_MAGIC], 7);
    EXPECT_EQ(b[M_VERSION], 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[M_SITE])), site.toStdString());
    EXPECT_EQ(orvtest::getI32(&b[M_GROUPS]), 1);
    // M_SEL0 holds the uid of the group selected for resistivity, here the single workbench with
    // uid 1. M_GROUPS counts group headers only, not the root.
    EXPECT_EQ(getU32(&b[M_SEL0]), 1u);
    EXPECT_EQ(getU16(&b[M_MODE]), 0);

    const uint8_t* g = &b[512];
    EXPECT_EQ(getU32(g + G_UID), 1u);
    // The group's offset points at its first frequency record, right after the 512-byte master and
    // the single 256-byte header.
    EXPECT_EQ(getU64(g + G_OFFSET), data);
    EXPECT_EQ(getU16(g + G_FREQS), 2);
    EXPECT_EQ(getU32(g + G_WB), 1u);
    EXPECT_EQ(getU32(g + G_ROBUST), 2u);
    EXPECT_EQ(getU32(g + G_MP), 3u);
    EXPECT_EQ(getU32(g + G_TIME), 4u);
    EXPECT_EQ(getU16(g + G_EDIT), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(g + G_NAME)), "Bench");

    // The 1 Hz record describes two curves. XY has one magnitude/phase record, one time record and
    // three robust records, the last count being 16 bits wide. YX is type 1 with none.
    const uint8_t* fr = &b[f1];
    EXPECT_EQ(getU32(fr + F_UID), 1u);
    EXPECT_EQ(getF64(fr + F_FREQ), 1.0);
    EXPECT_EQ(fr[F_CURVES], 2);
    EXPECT_EQ(fr[F_XY + C_MP], 1);
    EXPECT_EQ(fr[F_XY + C_TIME], 1);
    EXPECT_EQ(getU16(fr + F_XY + C_ROBUST), 3);
    EXPECT_EQ(getU16(fr + F_YX + C_TYPE), 1);
    EXPECT_EQ(getU16(fr + F_YX + C_ROBUST), 0);

    // Curve records follow their frequency record with XY first (range, time, robust) and the YX
    // range last. The range stores the maximum before the minimum and the phase end before the
    // start, the reverse of the order given to range().
    const uint8_t* mp = &b[f1 + 128];
    EXPECT_EQ(getU16(mp + R_KIND), 0);
    EXPECT_EQ(getU32(mp + R_ID), 3u);
    EXPECT_EQ(getF64(mp + 71), 100.0);
    EXPECT_EQ(getF64(mp + 79), 1.0);
    EXPECT_NEAR(getF64(mp + 87), -170 * M_PI / 180, 1e-15);
    EXPECT_NEAR(getF64(mp + 95), 170 * M_PI / 180, 1e-15);

    // Time records likewise store the end (2000) at byte 71 before the start (1000) at byte 79.
    const uint8_t* time = &b[f1 + 2 * 128];
    EXPECT_EQ(getU16(time + R_KIND), 1);
    EXPECT_EQ(getU64(time + 71), 2000u);
    EXPECT_EQ(getU64(time + 79), 1000u);

    // The 120 flags are split into records of at most 50, giving 50 + 50 + 20. Record k holds
    // flags 50k onward, one byte each, after a count byte at 71.
    const int counts[3] = {50, 50, 20};
    for (int k = 0; k < 3; ++k) {
        const uint8_t* r = &b[f1 + (3 + k) * 128];
        EXPECT_EQ(getU16(r + R_KIND), 2);
        EXPECT_EQ(r[R_VERSION], 2);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + R_NAME)), "Robust A");
        EXPECT_EQ(r[71], counts[k]);
        for (int i = 0; i < counts[k]; ++i)
            EXPECT_EQ(r[72 + i], ((50 * k + i) % 3) != 0 ? 1 : 0);
        EXPECT_EQ(r[122], 1);
        EXPECT_EQ(getU16(r + 123), 2500);
        EXPECT_EQ(getU16(r + 125), 2000);
    }
    // A curve without a range still gets a record, with magnitudes of -1 and phases of 181. On
    // load it reads back as no data, as the CurveYX check below shows.
    const uint8_t* yx = &b[f1 + 6 * 128];
    EXPECT_EQ(getF64(yx + 71), -1.0);
    EXPECT_EQ(getF64(yx + 79), -1.0);
    EXPECT_EQ(getF64(yx + 87), 181.0);
    EXPECT_EQ(getF64(yx + 95), 181.0);
    const uint8_t* f10r = &b[f10];
    EXPECT_EQ(getF64(f10r + F_FREQ), 10.0);
    // The time record after this placeholder holds the start, 3000, at byte 79.
    EXPECT_EQ(getF64(&b[f10 + 128] + 71), -1.0); // no range at 10 Hz
    EXPECT_EQ(getU64(&b[f10 + 256] + 79), 3000u);

    // Loading gives back the same roles.
    VTMask loaded(maskPath(dir), site);
    EXPECT_EQ(loaded.loadError(), 0u);
    // Row 0 of the loaded model is the root and row 1 the workbench. A failed load leaves the root
    // row alone.
    ASSERT_EQ(loaded.model()->rowCount(), 2);
    const QModelIndex wb = loaded.model()->index(1, 0);
    EXPECT_EQ(wb.data(RobustAttackRole).toDouble(), 0.25);
    EXPECT_EQ(wb.data(RobustRejectRole).toDouble(), 0.2);
    EXPECT_EQ(wb.data(RobustAlgorithmRole).toInt(), 1);
    EXPECT_EQ(wb.data(RobustNameRole).toString(), "Robust A");
    // The 50/50/20 split is joined back into the original 120 flags, and the reversed magnitude
    // and phase fields come back in range() order.
    EXPECT_EQ(loaded.getMaskCurveData(CurveXY, RobustDataRole, 1.0, wb).value<RobustMaskData>(), flags120());
    const MPMaskRange back = loaded.getMaskCurveData(CurveXY, MPDataRole, 1.0, wb).value<MPMaskRange>();
    EXPECT_FALSE(back.empty);
    EXPECT_EQ(back, range(0, 1, 100, 170 * M_PI / 180, -170 * M_PI / 180));
    EXPECT_FALSE(loaded.getMaskCurveData(CurveYX, MPDataRole, 1.0, wb).isValid());
    EXPECT_EQ(loaded.getMaskCurveData(CurveXY, TimeDataRole, 10.0, wb).value<QList<TimeMaskRange>>(),
              (QList<TimeMaskRange>{{0, 3000, 4000}}));
    // The selection is rebuilt from the uid stored in M_SEL0.
    EXPECT_EQ(loaded.getSelectedIndex(OutputResistivity), wb);
}

// With no groups the file is the master header alone. A bare workbench still gets one frequency
// block at 0 Hz with flag 0 and one placeholder per curve: 512 + 256 + 3 × 128 = 1152 bytes.
TEST(MaskFile, TheRootAloneAndABareWorkbenchHaveTheirMinimalFiles) {
    orvtest::TempDir dir;
    VTMask mask(maskPath(dir), site);
    ASSERT_TRUE(mask.save());
    auto b = readBytes(maskPath(dir));
    ASSERT_EQ(b.size(), 512u);
    EXPECT_EQ(orvtest::getI32(&b[M_GROUPS]), 0);

    mask.newMaskGroup(4, "Bare", {}, CPWorkbench, OutputResistivity);
    ASSERT_TRUE(mask.save());
    b = readBytes(maskPath(dir));
    ASSERT_EQ(b.size(), 512u + 256 + 3 * 128);
    EXPECT_EQ(getU16(&b[512 + G_FREQS]), 1);
    const uint8_t* f = &b[768];
    EXPECT_EQ(f[F_FLAG], 0);
    EXPECT_EQ(getF64(f + F_FREQ), 0.0);
    for (int k = 1; k <= 2; ++k) {
        EXPECT_EQ(getF64(f + 128 * k + 71), -1.0);
        EXPECT_EQ(getF64(f + 128 * k + 95), 181.0);
    }
}

// Four blank groups share the name Bench. A (robust data at 2 Hz on XY) and T (time data at 3 Hz
// on YX) are packed into one group spanning both frequencies. The group with only an MP id and no
// range is dropped, and a single balloon reports this.
TEST(MaskFile, MasksOfOneWorkbenchArePackedAndEmptyOnesDroppedWithABalloon) {
    orvtest::TempDir dir;
    VTMask mask(maskPath(dir), site);
    QAbstractItemModel* m = mask.model();
    const QPersistentModelIndex wb = mask.newBlankMaskGroup(1, "Bench", {}, OutputResistivity);
    const QPersistentModelIndex a = mask.newBlankMaskGroup(1, "Bench", {}, OutputResistivity);
    m->setData(a, 11u, RobustIdRole);
    m->setData(a, "A", RobustNameRole);
    mask.modifyMaskData(CurveXY, a, RobustDataRole, QVariant::fromValue(RobustMaskData(60, true)), 2.0, false);
    const QPersistentModelIndex t = mask.newBlankMaskGroup(1, "Bench", {}, OutputResistivity);
    m->setData(t, 12u, TimeIdRole);
    m->setData(t, "T", TimeNameRole);
    mask.modifyMaskData(CurveYX, t, TimeDataRole, QVariant::fromValue(QList<TimeMaskRange>{{1, 5, 6}}), 3.0, false);
    const QPersistentModelIndex empty = mask.newBlankMaskGroup(1, "Bench", {}, OutputResistivity);
    m->setData(empty, 13u, MPIdRole); // announced, but no frequency holds a range

    Capture capture;
    ASSERT_TRUE(mask.save());
    ASSERT_EQ(capture.balloons.size(), 1);
    EXPECT_TRUE(capture.balloons[0].startsWith("Info: Some of the masks do not contain any change, they will not be "
                                               "saved after you exit the manage section."));
    const auto b = readBytes(maskPath(dir));
    ASSERT_EQ(orvtest::getI32(&b[M_GROUPS]), 2); // the workbench and one group holding A and T
    const uint8_t* g2 = &b[512 + 256];
    EXPECT_EQ(getU32(g2 + G_ROBUST), 11u);
    EXPECT_EQ(getU32(g2 + G_TIME), 12u);
    // Neither A nor T set a magnitude/phase id, and the dropped group's 13 is not carried over.
    EXPECT_EQ(getU32(g2 + G_MP), 0u);
    EXPECT_EQ(getU16(g2 + G_FREQS), 2);
    // wb is kept only so that the workbench exists when saving.
    Q_UNUSED(wb)
}

namespace {
// Three bare workbenches with uids 5, 6 and 7; workbench 7 selected for resistivity.
void writeThreeWorkbenches(const QString& path) {
    // Version 5, three group headers and selection uid 7. Every header keeps zero frequencies and
    // offset 0, so no frequency data follows.
    Bytes file = master(5, site.toStdString(), 3, 7);
    for (uint32_t k = 0; k < 3; ++k) {
        Group g;
        g.uid = 5 + k;
        g.wb = 1 + k;
        append(file, groupHeader(g));
    }
    orvtest::writeFileBytes(path.toStdString(), file);
}
} // namespace

// In memory the groups keep uids 5, 6 and 7, while the file numbers them 1, 2 and 3 by position,
// so uid 7, written third, is saved as selection 3. A new group then takes 8, which clashes with
// neither set.
TEST(MaskFile, SavingRenumbersFromOneAndNeverHandsOutAUidTwice) {
    orvtest::TempDir dir;
    writeThreeWorkbenches(maskPath(dir));
    VTMask mask(maskPath(dir), site);
    ASSERT_EQ(mask.model()->rowCount(), 4);
    ASSERT_EQ(mask.getSelectedIndex(OutputResistivity).data(UidRole).toUInt(), 7u);
    ASSERT_TRUE(mask.save());
    const auto b = readBytes(maskPath(dir));
    EXPECT_EQ(getU32(&b[512 + G_UID]), 1u);
    EXPECT_EQ(getU32(&b[512 + 2 * 256 + G_UID]), 3u);
    EXPECT_EQ(getU32(&b[M_SEL0]), 3u); // the selection follows its group

    const QModelIndex created = mask.newBlankMaskGroup(9, "New", {}, OutputResistivity);
    EXPECT_EQ(created.data(UidRole).toUInt(), 8u);
    for (uint32_t uid : {5u, 6u, 7u, 8u}) {
        const QModelIndex found = mask.getIndexByUID(uid);
        ASSERT_TRUE(found.isValid()) << uid;
        EXPECT_EQ(found.data(UidRole).toUInt(), uid);
    }
}

// Renumbering goes by position, not by the old value. Uid 7 written first becomes 1, and the
// selection moves with it instead of pointing at a uid 7 that no longer exists.
TEST(MaskFile, AWorkbenchSelectedWithUid7AndWrittenFirstGetsUid1) {
    orvtest::TempDir dir;
    Bytes file = master(5, site.toStdString(), 1, 7);
    Group g;
    g.uid = 7;
    append(file, groupHeader(g));
    orvtest::writeFileBytes(maskPath(dir).toStdString(), file);
    VTMask mask(maskPath(dir), site);
    ASSERT_TRUE(mask.save());
    const auto b = readBytes(maskPath(dir));
    EXPECT_EQ(getU32(&b[512 + G_UID]), 1u);
    EXPECT_EQ(getU32(&b[M_SEL0]), 1u);
}

namespace {
// A valid file: one workbench (uid 1, MP id 3) with one frequency block at 2 Hz.
Bytes validFile(const std::string& siteId = site.toStdString()) {
    // The header keeps the default uid 1 and points at offset 768. The 2 Hz frequency record
    // carries the matching uid 1, followed by an XY range (maximum 10, minimum 1, phases 1 and -1)
    // and the YX placeholder, 1152 bytes in all.
    Bytes file = master(5, siteId, 1, 1);
    Group g;
    g.mp = 3;
    g.freqs = 1;
    g.offset = 768;
    append(file, groupHeader(g));
    append(file, freqRecord(1, 2.0));
    append(file, mpRecord(3, 10, 1, 1, -1));
    append(file, mpRecord(3, -1, -1, 181, 181));
    return file;
}
} // namespace

TEST(MaskFile, LoadErrorsLeaveTheRootAlone) {
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        quint32 error;
    };
    // Codes seen here: 0 for the good file and 8 for version 6. Faults in the master header give
    // 16: the magic, versions 0 and 1, the site, and cutting the file inside the header. The two
    // data faults give 32: a frequency record carrying uid 2, and an XY count of two
    // magnitude/phase records.
    const std::vector<Case> cases{
        {"valid", [](Bytes&) {}, 0},
        {"magic not 7", [](Bytes& b) { b[M_MAGIC] = 3; }, 16},
        {"version 6", [](Bytes& b) { b[M_VERSION] = 6; }, 8},
        {"version 0", [](Bytes& b) { b[M_VERSION] = 0; }, 16},
        {"version 1", [](Bytes& b) { b[M_VERSION] = 1; }, 16},
        {"another site", [](Bytes& b) { b[M_SITE + 3] ^= 1; }, 16},
        {"frequency of another group", [](Bytes& b) { orvtest::putU32(&b[768 + F_UID], 2); }, 32},
        {"two magnitude/phase records announced", [](Bytes& b) { b[768 + F_XY + C_MP] = 2; }, 32},
        {"master header cut short", [](Bytes& b) { b.resize(300); }, 16},
    };
    for (const Case& c : cases) {
        orvtest::TempDir dir;
        Bytes file = validFile();
        c.damage(file);
        orvtest::writeFileBytes(maskPath(dir).toStdString(), file);
        VTMask mask(maskPath(dir), site);
        EXPECT_EQ(mask.loadError(), c.error) << c.name;
        // Any nonzero error leaves only the root row, while the valid file adds its workbench.
        EXPECT_EQ(mask.model()->rowCount(), c.error == 0 ? 2 : 1) << c.name;
    }
    // A missing file is no error and logs nothing, unlike a zero-byte file, which the next test's
    // first cut shows failing with 16 or 32.
    orvtest::TempDir none;
    Capture capture;
    VTMask missing(maskPath(none), site);
    EXPECT_EQ(missing.loadError(), 0u);
    EXPECT_TRUE(capture.messages.isEmpty());
}

TEST(MaskFile, DamagedFilesFailFastWithoutReadingPastTheirEnd) {
    orvtest::TempDir src;
    {
        VTMask mask(maskPath(src), site);
        buildWorkbench(mask);
        ASSERT_TRUE(mask.save());
    }
    const Bytes good = readBytes(maskPath(src));
    std::vector<Bytes> corpus;
    // The 2176-byte file is cut at every multiple of 64 below its size, starting with an empty
    // file.
    for (size_t cut = 0; cut < good.size(); cut += 64)
        corpus.emplace_back(good.begin(), good.begin() + long(cut));
    auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
        Bytes b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + long(at));
        corpus.push_back(b);
    };
    // Eight further copies get near-maximal counts, name lengths and offsets in the master, the
    // group header and the 1 Hz frequency record.
    patched(M_GROUPS, {0xFF, 0xFF, 0xFF, 0x7F});
    patched(512 + G_FREQS, {0xFF, 0xFF});
    patched(512 + G_NAMELEN, {0xFF, 0xFF, 0xFF, 0xFF});
    patched(512 + G_OFFSET, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
    patched(768 + F_CURVES, {0xFF});
    patched(768 + F_XY + C_TIME, {0xFF});
    patched(768 + F_XY + C_ROBUST, {0xFF, 0xFF});
    patched(768 + F_YX + C_TIME, {0xFF});
    Capture quiet;
    for (size_t i = 0; i < corpus.size(); ++i) {
        orvtest::TempDir dir;
        orvtest::writeFileBytes(maskPath(dir).toStdString(), corpus[i]);
        QElapsedTimer timer;
        timer.start();
        VTMask mask(maskPath(dir), site);
        // Every case must be rejected within a second, with 16 or 32, and leave only the root row.
        EXPECT_LT(timer.elapsed(), 1000) << "case " << i;
        EXPECT_TRUE(mask.loadError() == 16 || mask.loadError() == 32) << "case " << i << ": " << mask.loadError();
        EXPECT_EQ(mask.model()->rowCount(), 1) << "case " << i;
    }
}

TEST(MaskFile, AFailedSaveReturnsFalseAndKeepsThePreviousFile) {
    orvtest::TempDir dir;
    VTMask mask(maskPath(dir), site);
    buildWorkbench(mask);
    ASSERT_TRUE(mask.save());
    const Bytes before = readBytes(maskPath(dir));
    // 5000 flags in place of 120 make the next file far larger than the 2176 bytes of the previous
    // one, so a limit of half the old size stops the write part way.
    mask.modifyMaskData(CurveXY, mask.model()->index(1, 0), RobustDataRole,
                        QVariant::fromValue(RobustMaskData(5000, true)), 1.0, false);
    bool saved = true;
    {
        // The limit is set only after the first save and is lifted again when the scope ends,
        // before the file is read back.
        FileSizeLimit limit(before.size() / 2);
        Capture quiet;
        saved = mask.save();
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(readBytes(maskPath(dir)), before);
    // The failed save leaves the old bytes in place and no other file beside them.
    EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files), QStringList{"mask"});
}

TEST(MaskFile, ATargetThatCannotBeOpenedThrowsWritingFailed) {
    // Constructing the mask with a path in a folder that does not exist succeeds. Only save throws
    // VT_FILE_WRITING_FAILED, where the size-limit failure above returned false instead.
    VTMask mask("/nonexistent-folder-of-orvanta/mask", site);
    try {
        mask.save();
        FAIL() << "no exception";
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_FILE_WRITING_FAILED);
        EXPECT_STREQ(e.what(), "Mask file open failed, writing failed.");
    }
}

// A file that loaded with error 8 (version 6) is refused on save with a logged message, so its
// bytes stay untouched.
TEST(MaskFile, ANewerFileAndTooManyTimeRangesAreNeverOverwritten) {
    orvtest::TempDir dir;
    Bytes newer = validFile();
    newer[M_VERSION] = 6;
    orvtest::writeFileBytes(maskPath(dir).toStdString(), newer);
    {
        VTMask mask(maskPath(dir), site);
        ASSERT_EQ(mask.loadError(), 8u);
        Capture capture;
        EXPECT_FALSE(mask.save());
        EXPECT_FALSE(capture.messages.isEmpty());
        EXPECT_EQ(readBytes(maskPath(dir)), newer);
    }
    orvtest::writeFileBytes(maskPath(dir).toStdString(), validFile());
    VTMask mask(maskPath(dir), site);
    QList<TimeMaskRange> many;
    // 256 ranges on one curve exceed the single-byte time count of a curve descriptor, whose
    // largest value is 255. Save refuses with a message naming 255 and keeps the file, while 255
    // ranges save and load back.
    for (quint64 k = 0; k < 256; ++k)
        many.append({0, 10 * k, 10 * k + 5});
    const QModelIndex wb = mask.model()->index(1, 0);
    mask.model()->setData(wb, 9u, TimeIdRole);
    ASSERT_TRUE(mask.modifyMaskData(CurveXY, wb, TimeDataRole, QVariant::fromValue(many), 2.0, false));
    Capture capture;
    EXPECT_FALSE(mask.save());
    EXPECT_TRUE(capture.saw("255"));
    EXPECT_EQ(readBytes(maskPath(dir)), validFile());
    many.removeLast();
    mask.modifyMaskData(CurveXY, wb, TimeDataRole, QVariant::fromValue(many), 2.0, false);
    EXPECT_TRUE(mask.save());
    VTMask back(maskPath(dir), site);
    EXPECT_EQ(back.loadError(), 0u);
    EXPECT_EQ(back.getMaskCurveData(CurveXY, TimeDataRole, 2.0, back.model()->index(1, 0))
                  .value<QList<TimeMaskRange>>()
                  .size(),
              255);
}

namespace {
// A frequency block without curves: just its 128-byte record.
Bytes bareFrequency(uint32_t uid, double f) {
    Bytes b = freqRecord(uid, f);
    // With no curves, no records follow, so bare frequency records pack 128 bytes apart.
    b[F_CURVES] = 0;
    return b;
}
} // namespace

TEST(MaskFile, AFileCostsTimeAndMemoryInProportionToItsSize) {
    struct Case {
        const char* name;
        Bytes file;
        quint32 error;
    };
    std::vector<Case> cases;
    {
        // 8 MB: one group of 65535 ascending frequencies.
        Group g;
        g.mp = 3;
        // 65535 is the largest 16-bit frequency count: 768 + 65535 × 128 = 8389248 bytes, to be
        // loaded as 65535 child rows.
        g.freqs = 65535;
        g.offset = 768;
        Bytes b = master(5, site.toStdString(), 1, 1);
        append(b, groupHeader(g));
        for (int i = 0; i < 65535; ++i)
            append(b, bareFrequency(1, 1.0 + i * 0.001));
        cases.push_back({"65535 frequencies", b, 0});
    }
    {
        // 0.5 MB: a thousand group headers all pointing at the same 2000 records.
        Bytes b = master(5, site.toStdString(), 1000, 1);
        // All thousand headers carry uid 1 and claim the same 2000 records at 256512, just past
        // the headers. Read once per header that would be two million records; the file must
        // instead be rejected with 32.
        const int64_t data = 512 + 1000 * 256;
        for (uint32_t k = 0; k < 1000; ++k) {
            Group g;
            g.uid = 1;
            g.mp = 3;
            g.freqs = 2000;
            g.offset = data;
            append(b, groupHeader(g));
        }
        for (int i = 0; i < 2000; ++i)
            append(b, bareFrequency(1, 1.0 + i));
        cases.push_back({"shared data", b, 32});
    }
    {
        // A group whose data starts among the headers.
        Bytes b = master(5, site.toStdString(), 2, 1);
        Group g;
        g.mp = 3;
        g.freqs = 1;
        // Offset 512 points at the first header itself. Only the second header's 1024, just past
        // both headers, is where data starts, and the overlap must give 32.
        g.offset = 512;
        append(b, groupHeader(g));
        g.offset = 1024;
        append(b, groupHeader(g));
        append(b, bareFrequency(1, 1.0));
        cases.push_back({"data among the headers", b, 32});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orvtest::TempDir dir;
        orvtest::writeFileBytes(maskPath(dir).toStdString(), c.file);
        Capture quiet;
        orvtest::PeakMemory memory;
        QElapsedTimer timer;
        timer.start();
        VTMask mask(maskPath(dir), site);
        // Each case must load within 5 seconds and raise peak memory by less than 256 × 1024 KiB.
        EXPECT_LT(timer.elapsed(), 5000);
        EXPECT_LT(memory.grownKiB(), 256 * 1024);
        EXPECT_EQ(mask.loadError(), c.error);
        if (c.error != 0) {
            EXPECT_EQ(mask.model()->rowCount(), 1);
            continue;
        }
        const QModelIndex group = mask.model()->index(1, 0);
        ASSERT_EQ(mask.model()->rowCount(group), 65535);
        EXPECT_EQ(mask.model()->index(0, 0, group).data(FrequencyRole).toDouble(), 1.0);
        // Frequencies keep their file order, so the last is 1 + 65534 × 0.001 = 66.534.
        EXPECT_EQ(mask.model()->index(65534, 0, group).data(FrequencyRole).toDouble(), 1.0 + 65534 * 0.001);
    }
}

TEST(MaskFile, TimeRangesStoredOutOfOrderStillMaskTheirSegments) {
    // Writes the end at byte 71 and the start at byte 79, as the saved layout does.
    const auto timeRecord = [](uint32_t id, uint64_t start, uint64_t end) {
        Bytes b(128, 0);
        orvtest::putU16(&b[R_KIND], 1);
        b[R_VERSION] = 1;
        putText(b, R_NAME, "Storm");
        orvtest::putU32(&b[R_ID], id);
        putU64(&b[71], end);
        putU64(&b[79], start);
        return b;
    };
    Bytes file = master(5, site.toStdString(), 1, 1);
    Group g;
    g.time = 5;
    g.freqs = 1;
    g.offset = 768;
    append(file, groupHeader(g));
    Bytes freq = freqRecord(1, 2.0);
    // The XY curve announces three time records. They sit between the XY placeholder range (id 0)
    // and the YX one, stored latest first.
    freq[F_XY + C_TIME] = 3;
    append(file, freq);
    append(file, mpRecord(0, -1, -1, 181, 181));
    append(file, timeRecord(5, 5000, 6000));
    append(file, timeRecord(5, 3000, 4000));
    append(file, timeRecord(5, 1000, 2000));
    append(file, mpRecord(0, -1, -1, 181, 181));
    orvtest::TempDir dir;
    orvtest::writeFileBytes(maskPath(dir).toStdString(), file);

    VTMask mask(maskPath(dir), site);
    ASSERT_EQ(mask.loadError(), 0u);
    const std::vector<MTOutParams> results(6);
    MaskEvaluation out;
    // The six times fall alternately outside and inside the ranges: 500 precedes 1000–2000, 1500
    // lies in it, and so on. So the keep flags must alternate whatever order the ranges were
    // stored in.
    ASSERT_TRUE(mask.refreshMasksForFreq(2.0, {500, 1500, 2500, 3500, 4500, 5500}, results, 6, OutputResistivity,
                                         mask.model()->index(1, 0), &out));
    EXPECT_EQ(out.keepFlags, (std::vector<bool>{true, false, true, false, true, false}));
}
