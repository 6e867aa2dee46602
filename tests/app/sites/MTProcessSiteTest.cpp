// Processed MT sites: writing a new site, reopening, regenerating plot caches, workbenches.
#include "sites/MTProcessSite.h"

#include "common/ProcParams.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "sites/CPFinalResults.h"
#include "sites/CPModelMapper.h"
#include "sites/CPProxyModel.h"
#include "sites/MaskItemRole.h"
#include "sites/VTMask.h"
#include "support/FileSizeLimit.h"
#include "support/SyntheticBytes.h"
#include "support/SyntheticCrossPowers.h"
#include "support/TempDir.h"
#include "vtlib/engine/MTEditing.h"
#include "vtlib/engine/MTShared.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSharedPointer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {
// Fixed uuid used both for the site folder name and in the process parameters.
const QString uuid = "{6f1e0c2e-1111-4222-8333-944455556666}";
// Start time of the first synthetic segment; segments follow every 60 seconds.
const double t0 = 1.6e9;
// Four frequencies, each four times the last; `getGraphData` range cases select from these.
const std::vector<double> freqs{1.0, 4.0, 16.0, 64.0};

struct Boxes : MessageBoxPresenter {
    void showError(const QString&, const QString& text, QMessageBox::Icon) override { shown << text; }
    QStringList shown;
};

// A presenter that answers the error boxes for the test's lifetime.
struct AnsweredBoxes {
    // Installs the recorder for the object's lifetime and removes it in the destructor, so later
    // tests never see this presenter.
    AnsweredBoxes() { VtExceptionHandler::setPresenter(&boxes); }
    ~AnsweredBoxes() { VtExceptionHandler::setPresenter(nullptr); }
    const QStringList& shown() {
        // Pending events are run first so a box delivered through the event loop is counted before
        // the list is read.
        QCoreApplication::processEvents();
        return boxes.shown;
    }
    Boxes boxes;
};

QByteArray readAll(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as empty, so a missing file compares unequal to real
    // content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct TestSite : MTProcessSite {
    using MTProcessSite::MTProcessSite;
    // Lets a test set warning bits on an already opened site before calling `loadOutputs`.
    void addFlags(int f) { warningFlags |= f; }
};

// Segments per frequency: `split` of them from a 100 ohm m earth, the rest from `rho2`.
MTProcessSite::SegmentMap segmentsOf(int count, int split, double rho2) {
    MTProcessSite::SegmentMap m;
    for (double f : freqs) {
        // Seeds depend on the frequency, so each frequency gets its own noise. Example:
        // `segmentsOf(40, 20, 10.0)` at 4 Hz gives 20 segments of 100 ohm m with seed 28 from t0,
        // then 20 of 10 ohm m with seed 52 from t0 + 1200.
        auto first = orvtest::halfSpaceSegments(f, 100.0, split, uint32_t(f * 7), t0, 60);
        const auto second = orvtest::halfSpaceSegments(f, rho2, count - split, uint32_t(f * 13), t0 + split * 60, 60);
        first.insert(first.end(), second.begin(), second.end());
        m[f] = first;
    }
    return m;
}

std::map<double, CrossPowerAvgOut> averagesOf(const MTProcessSite::SegmentMap& segments) {
    std::map<double, CrossPowerAvgOut> out;
    // Every segment is kept, with no rotation. Empty frequencies get no average at all, which
    // `AnEmptyFrequencyHasNoResult` relies on.
    for (const auto& e : segments)
        if (!e.second.empty())
            out[e.first] = MTEditing::GetMaskedFinalMatrix(e.first, e.second, std::vector<bool>(e.second.size(), true),
                                                           0.0, MT_ROTATION_NONE, true);
    return out;
}

struct Project {
    // Creates the site folder under `_process_sites` and an empty `.project` file at the root of
    // the temporary tree.
    Project() {
        QDir().mkpath(sitePath());
        QFile(QString::fromStdString(dir.path()) + "/.project").open(QIODevice::WriteOnly);
    }
    QString sitePath() const { return QString::fromStdString(dir.path()) + "/_process_sites/" + uuid; }
    QString file(const QString& name) const { return sitePath() + "/" + name; }
    ProcParams params() const {
        ProcParams p;
        p.uuid = uuid;
        p.siteName = "Site A";
        p.processType = PROCESS_ORTHOGONAL;
        return p;
    }
    QSharedPointer<TestSite> create(const MTProcessSite::SegmentMap& segments,
                                    const MTProcessSite::RobustList& robust = {}) {
        auto site = QSharedPointer<TestSite>::create(sitePath(), params());
        // The result of `finishAndSave` is kept in `finished` for the caller to assert on.
        finished = site->finishAndSave(averagesOf(segments), segments, robust);
        return site;
    }
    QSharedPointer<TestSite> reopen(std::function<void(ProcmetaHandler&)> adjust = {}) const {
        ProcmetaHandler h;
        // Loads the saved metadata from disk; `adjust` may alter it before the site is built,
        // which is how tests plant a bad process type or sensor.
        h.loadFromProcMetaFile(file("procmeta.json"), "nohash");
        if (adjust)
            adjust(h);
        return QSharedPointer<TestSite>::create(sitePath(), h);
    }
    orvtest::TempDir dir;
    bool finished = false;
};

void expectHalfSpace(const MTProcessOutput& out, double rho, const std::vector<double>& frequencies = freqs) {
    ASSERT_EQ(out.frequencies.size(), int(frequencies.size()));
    for (int i = 0; i < out.frequencies.size(); ++i) {
        EXPECT_EQ(out.frequencies[i], frequencies[size_t(i)]);
        // Tolerance is one part per million of rho. Phase XY must be 45 degrees, which is what a
        // uniform earth gives.
        EXPECT_NEAR(out.rhoXY[i], rho, rho * 1e-6) << out.frequencies[i];
        EXPECT_NEAR(out.rhoYX[i], rho, rho * 1e-6) << out.frequencies[i];
        EXPECT_NEAR(out.phaseXY[i], 45.0, 45.0 * 1e-6) << out.frequencies[i];
    }
}

// Adds a workbench with one time mask over [from, to] at every frequency; its view index.
QModelIndex addTimeMaskedWorkbench(MTProcessSite& site, quint64 from, quint64 to) {
    CPProxyModel* view = site.getWorkbenchView();
    // The workbench row and a mapper row "T" of kind `CPTimeMask` are added. Both curves at every
    // frequency then get one range from `from` to `to`.
    EXPECT_TRUE(view->addRow("Timed", {}));
    CPModelMapper* mapper = site.getMapper();
    EXPECT_TRUE(mapper->addNewRow("T", {}, CPTimeMask));
    for (double f : freqs)
        for (CurveType c : {CurveXY, CurveYX})
            mapper->modifyCurMaskData(CPTimeMask, c, QVariant::fromValue(QList<TimeMaskRange>{{quint16(c), from, to}}), f);
    // The new workbench is read back as the view's selected index after `addRow`.
    return view->getSelectedIndex();
}
} // namespace

TEST(MTProcessSiteTest, PlotCacheNameAndGraphData) {
    // The cache name is the folder, the native separator and "plot_cache_<id>.bin".
    EXPECT_EQ(MTProcessSite::getPlotCacheFileName("/p/s", 3), "/p/s" + QString(QDir::separator()) + "plot_cache_3.bin");

    MTProcessOutput out;
    out.setAvgMatrices(averagesOf(segmentsOf(8, 8, 100.0)));
    SiteGraphData data;
    // The range {20, 2} keeps 4 and 16 Hz of 1, 4, 16 and 64. Radians turns the 45 degree phase
    // into pi/4, and blanking fills all tipper series with NaN.
    MTProcessSite::getGraphData(data, out, FreqRangeStruct{20.0, 2.0}, Radians, true);
    ASSERT_EQ(data.frequencies, QVector<double>({4.0, 16.0}));
    EXPECT_TRUE(data.tipperBlanked);
    for (const QVector<double>* s : {&data.tzxMag, &data.tzxPhase, &data.tzyMag, &data.tzyPhase, &data.tipperMag,
                                     &data.tipperPhase})
        EXPECT_TRUE(std::isnan((*s)[0]) && std::isnan((*s)[1]));
    EXPECT_NEAR(data.phaseXY[0], M_PI / 4, 1e-6); // single precision conversion
    EXPECT_EQ(data.rhoXY[0], out.rhoXY[1]);
    EXPECT_TRUE(data.meanEPower.isEmpty());
    // The range {100, 0.5} keeps all four frequencies; in degrees the phase is copied unchanged.
    MTProcessSite::getGraphData(data, out, FreqRangeStruct{100.0, 0.5}, Degrees, false);
    EXPECT_EQ(data.frequencies.size(), 4);
    EXPECT_EQ(data.phaseXY[0], out.phaseXY[0]);
    // Spectra without a vertical field give no tipper: absent on both sides.
    EXPECT_THAT(data.tzxMag[0], ::testing::NanSensitiveDoubleEq(out.tzxMag[0]));
}

TEST(MTProcessSiteTest, HalfSpaceThroughAWholeSite) {
    Project p;
    {
        auto site = p.create(segmentsOf(40, 40, 100.0));
        ASSERT_TRUE(p.finished);
        // A completed site writes the metadata, the cross powers, the unedited plot cache and the
        // mask.
        for (const char* name : {"procmeta.json", "xp.bin", "plot_cache_0.bin", "mask"})
            EXPECT_TRUE(QFileInfo::exists(p.file(name))) << name;
        expectHalfSpace(site->getOutputByID(0), 100.0);
        EXPECT_FALSE(site->getOutputContainer().contains(1)); // no robust results
    }
    // Reopened without its cache: rebuilt from the cross powers.
    QFile::remove(p.file("plot_cache_0.bin"));
    auto site = p.reopen();
    EXPECT_EQ(site->getWarningFlags(), 0);
    expectHalfSpace(site->getOutputByID(0), 100.0);
    EXPECT_TRUE(QFileInfo::exists(p.file("plot_cache_0.bin")));
}

TEST(MTProcessSiteTest, TimeMaskKeepsTheSecondEarth) {
    Project p;
    const auto segments = segmentsOf(40, 20, 10.0);
    auto site = p.create(segments);
    ASSERT_TRUE(p.finished);
    const MTProcessOutput& unedited = site->getOutputByID(0);
    for (int i = 0; i < unedited.frequencies.size(); ++i) {
        // Unedited, the 20 + 20 mix gives a rho between the two earths at every frequency.
        EXPECT_GT(unedited.rhoXY[i], 10.5);
        EXPECT_LT(unedited.rhoXY[i], 95.0);
    }
    // The mask spans the start times of the first 20 segments (t0 to t0 + 19 minutes), so only the
    // 10 ohm m segments remain.
    const QModelIndex wb = addTimeMaskedWorkbench(*site, quint64(t0), quint64(t0 + 19 * 60));
    MTProcessOutput masked;
    site->generateProcOutput(wb, segments, masked);
    expectHalfSpace(masked, 10.0);
    const unsigned id = wb.data(WorkbenchIdRole).toUInt();
    MTProcessOutput cached;
    // Generating the output also wrote the plot cache for that workbench id, and the cache holds
    // the masked result.
    ASSERT_TRUE(cached.load(MTProcessSite::getPlotCacheFileName(p.sitePath(), int(id))));
    expectHalfSpace(cached, 10.0);
}

TEST(MTProcessSiteTest, RobustWorkbenchSelectsTheLastDefaultFilter) {
    struct Case {
        std::vector<bool> defaults;
        int row; // selected robust row; 0: no robust workbench
    };
    // The robust workbench selects the last filter marked default: {true, false} selects row 1 and
    // {true, true} row 2. With no filters there is no robust workbench.
    for (const Case& c : {Case{{true, false}, 1}, Case{{true, true}, 2}, Case{{}, 0}}) {
        Project p;
        const auto segments = segmentsOf(10, 10, 100.0);
        MTProcessSite::RobustList robust;
        for (size_t k = 0; k < c.defaults.size(); ++k) {
            RobustMetadata meta;
            meta.name = "R" + std::to_string(k + 1);
            meta.threshold = 0.9;
            meta.isDefault = c.defaults[k];
            MTProcessSite::RobustResults flags;
            for (double f : freqs)
                flags[f] = std::vector<bool>(10, true);
            robust.emplace_back(meta, flags);
        }
        auto site = p.create(segments, robust);
        ASSERT_TRUE(p.finished);
        // The unedited workbench stays active after creation; the robust one takes id 1.
        EXPECT_EQ(site->getActiveWorkbench(), 0u);
        EXPECT_EQ(site->getOutputContainer().contains(1), c.row != 0);
        if (c.row == 0)
            continue;
        EXPECT_EQ(site->getWbName(1), "Robust");
        ASSERT_TRUE(site->setActiveWorkbench(1));
        EXPECT_EQ(site->getMapper()->getSelectedRow(CPRobustFilter), c.row);
        // The row's name is the filter name followed by its threshold in brackets, here "R2 [0.9]"
        // for row 2.
        EXPECT_EQ(site->getMapper()->getSrcPos(c.row, 0, CPRobustFilter).data(RobustNameRole).toString(),
                  QString("R%1 [0.9]").arg(c.row));
        expectHalfSpace(site->getOutputByID(1), 100.0);
    }
}

TEST(MTProcessSiteTest, ReopeningExaminesTheFiles) {
    const auto segments = segmentsOf(10, 10, 100.0);
    {
        // Cross-power versions: below 3 unusable, above 5 newer than this program, also
        // without "procmeta.json".
        struct Case {
            uint8_t version;
            bool procmeta;
            int flags;
        };
        // Byte 1 of `xp.bin` is its version. Bit 0x01 marks it unusable and 0x08 newer than this
        // program, and the bit 0x02 is masked out of the comparison.
        for (const Case& c : {Case{2, true, 0x01}, Case{3, true, 0}, Case{4, true, 0}, Case{5, true, 0},
                              Case{6, true, 0x08}, Case{6, false, 0x08}, Case{4, false, 0x01}}) {
            Project p;
            p.create(segments);
            orvtest::patchFileBytes(p.file("xp.bin").toStdString(), 1, {c.version});
            // Version 3 reads a metadata length at bytes 2 to 5, set to zero here.
            if (c.version == 3) // the legacy layout carries an empty metadata block here
                orvtest::patchFileBytes(p.file("xp.bin").toStdString(), 2, {0, 0, 0, 0});
            auto site = p.reopen();
            if (!c.procmeta) {
                QFile::remove(p.file("procmeta.json"));
                site = p.reopen();
            }
            EXPECT_EQ(site->getWarningFlags() & ~0x02, c.flags) << int(c.version) << c.procmeta;
            // A mask is built only when the cross powers raise no flag.
            EXPECT_EQ(site->getMask() != nullptr, c.flags == 0) << int(c.version);
        }
    }
    {
        Project p;
        p.create(segments);
        QFile::remove(p.file("xp.bin"));
        auto site = p.reopen();
        // Without `xp.bin` the site is flagged unusable, has no mask and is not accessible.
        EXPECT_EQ(site->getWarningFlags(), 0x01);
        EXPECT_EQ(site->getMask(), nullptr);
        EXPECT_FALSE(site->isAccessible());
    }
    {
        Project p;
        p.create(segments);
        // An unknown process type in the metadata raises 0x40 alone.
        auto site = p.reopen([](ProcmetaHandler& h) { h.getData().jsonObj.insert("process_type", 7); });
        EXPECT_EQ(site->getWarningFlags(), 0x40);
    }
    {
        // A version-3 file without "procmeta.json": the metadata comes from the file and is written.
        Project p;
        p.create(segments);
        QFile xp(p.file("xp.bin"));
        ASSERT_TRUE(xp.open(QIODevice::ReadOnly));
        QByteArray bytes = xp.readAll();
        xp.close();
        // The metadata JSON is placed at offset 63 with its length at bytes 2 to 5, written in
        // native byte order from a `qint32`.
        const QByteArray json = R"({"uuid": ")" + uuid.toUtf8() + R"(", "title": "Legacy"})";
        bytes[1] = 3;
        const qint32 length = json.size();
        bytes.replace(2, 4, QByteArray(reinterpret_cast<const char*>(&length), 4));
        bytes.insert(63, json);
        ASSERT_TRUE(xp.open(QIODevice::WriteOnly));
        xp.write(bytes);
        xp.close();
        QFile::remove(p.file("procmeta.json"));
        // Built with an empty handler, the site takes its name from the file's "title" and writes
        // a new `procmeta.json`.
        auto site = QSharedPointer<TestSite>::create(p.sitePath(), ProcmetaHandler());
        EXPECT_EQ(site->getWarningFlags() & ~0x02, 0);
        EXPECT_EQ(site->getName(), "Legacy");
        EXPECT_TRUE(QFileInfo::exists(p.file("procmeta.json")));
        expectHalfSpace(site->getOutputByID(0), 100.0);

        // Still flagged by its sensors: rebuilt at the next opening, but what the user set stays.
        site->save(0, ITEM_APPROVED, "Renamed", "notes");
        // The planted sensor index on Hx is read back on reopening; the name, notes and status
        // saved just before must survive it.
        auto again = p.reopen([](ProcmetaHandler& h) { h.getData().channels[Hx].channelInfo.sensorTypeIndex = 5; });
        EXPECT_EQ(again->getName(), "Renamed");
        EXPECT_EQ(again->getNotes(), "notes");
        EXPECT_EQ(again->getStatus(), ITEM_APPROVED);
    }
    {
        // Old plot caches: the unedited one is rebuilt, an edited uncombined one is kept.
        Project p;
        p.create(segments);
        {
            auto site = p.reopen();
            ASSERT_TRUE(site->getWorkbenchView()->addRow("Old", {}));
            const QModelIndex wb = site->getWorkbenchView()->getSelectedIndex();
            // Marking this workbench uncombined gives it the legacy editing type that is later
            // refused.
            site->getWorkbenchView()->setData(wb, QVariant::fromValue(MTEditingUncombined), EditingTypeRole);
            MTProcessOutput out;
            site->generateProcOutput(wb, segments, out);
            ASSERT_TRUE(site->setActiveWorkbench(1));
        }
        const std::string cache1 = MTProcessSite::getPlotCacheFileName(p.sitePath(), 1).toStdString();
        // The version byte is set to 3 and the two bytes at offset 427 to zero, which makes cache
        // 1 a legacy uncombined cache. The unedited cache is set to version 4.
        orvtest::patchFileBytes(cache1, 1, {3});          // legacy version
        orvtest::patchFileBytes(cache1, 427, {0, 0}); // combined = 0
        orvtest::patchFileBytes(p.file("plot_cache_0.bin").toStdString(), 1, {4});
        const QByteArray oldCache1 = readAll(QString::fromStdString(cache1));
        auto site = p.reopen();
        // The 0x80 bit is set before `loadOutputs`. The unedited cache must then come back as
        // version 6, while cache 1 keeps its exact bytes.
        site->addFlags(0x80);
        site->loadOutputs();
        EXPECT_EQ(readAll(p.file("plot_cache_0.bin")).at(1), 6);
        expectHalfSpace(site->getOutputByID(0), 100.0);
        EXPECT_EQ(readAll(QString::fromStdString(cache1)), oldCache1);
        const QModelIndex wb = site->getWorkbenchView()->indexByID(1);
        // Role 255 reads 0 for the kept uncombined workbench, and its tooltip carries the refusal
        // text.
        EXPECT_EQ(wb.data(255).toInt(), 0);
        EXPECT_EQ(wb.data(Qt::ToolTipRole).toString(), "Uncombined mode no longer supported, workbench cannot be edited");
        // Workbench 1 lists two numbered messages, the board warning and the uncombined one, while
        // workbench 0 has only the first.
        const WarningInfo info = site->getSiteWarningInfo(1);
        EXPECT_EQ(info.flags, 1);
        ASSERT_EQ(info.messages.size(), 2);
        EXPECT_TRUE(info.messages[0].startsWith("1. Unsupported channel board combination"));
        EXPECT_TRUE(info.messages[1].startsWith("2. Uncombined mode"));
        EXPECT_EQ(site->getSiteWarningInfo(0).flags, 1);
        EXPECT_EQ(site->getSiteWarningInfo(0).messages.size(), 1);
        // What the site panel is told: the uncombined workbench is shown but not edited.
        QString why;
        EXPECT_FALSE(site->isWorkbenchEditable(1, &why));
        EXPECT_EQ(why, "Uncombined mode no longer supported, workbench cannot be edited");
        // These are the answers `DialogProcessSite` reads through `isWorkbenchEditable` and
        // `getWorkbenchStatus`.
        EXPECT_EQ(site->getWorkbenchStatus(1), wb.data(StatusRole).toInt());
    }
}

TEST(MTProcessSiteTest, FailedSavesRemoveTheSiteAndThrowNothing) {
    AnsweredBoxes boxes;
    const auto segments = segmentsOf(4, 4, 100.0);
    {
        Project p;
        auto site = QSharedPointer<TestSite>::create(p.sitePath(), p.params());
        bool saved = true;
        {
            // A zero file size limit makes every write fail. The failure must be caught, the
            // half-written folder removed and one box shown.
            orvtest::FileSizeLimit limit(0);
            EXPECT_NO_THROW(saved = site->finishAndSave(averagesOf(segments), segments, {}));
        }
        EXPECT_FALSE(saved);
        EXPECT_FALSE(QFileInfo::exists(p.sitePath()));
        EXPECT_EQ(boxes.shown().size(), 1);
    }
    {
        Project p;
        auto site = QSharedPointer<TestSite>::create(p.sitePath(), p.params());
        // With no cross powers at all, nothing is kept and the box says why.
        EXPECT_FALSE(site->finishAndSave({}, {}, {}));
        EXPECT_FALSE(QFileInfo::exists(p.sitePath()));
        EXPECT_TRUE(boxes.shown().last().contains("No cross powers generated"));
    }
    {
        // An empty folder path is no site folder: nothing written, nothing removed.
        const QStringList before = QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
        TestSite site(QString(), Project().params());
        EXPECT_FALSE(site.finishAndSave(averagesOf(segments), segments, {}));
        EXPECT_EQ(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System), before);
        EXPECT_FALSE(QFileInfo::exists(QDir::rootPath() + "procmeta.json"));
    }
}

TEST(MTProcessSiteTest, AnEmptyFrequencyHasNoResult) {
    Project p;
    auto segments = segmentsOf(6, 6, 100.0);
    // Clearing 16 Hz leaves it out of both the unedited output and workbench 1, rather than
    // failing the load.
    segments[16.0].clear();
    auto created = p.create(segments);
    ASSERT_TRUE(p.finished);
    EXPECT_TRUE(created->getWorkbenchView()->addRow("W", {}));
    ASSERT_TRUE(created->setActiveWorkbench(1));
    created.reset();
    // The unedited cache is removed so that reopening has to rebuild both outputs from the cross
    // powers.
    QFile::remove(p.file("plot_cache_0.bin"));
    auto site = p.reopen();
    EXPECT_NO_THROW(site->loadOutputs());
    expectHalfSpace(site->getOutputByID(0), 100.0, {1.0, 4.0, 64.0});
    expectHalfSpace(site->getOutputByID(1), 100.0, {1.0, 4.0, 64.0});
}

TEST(MTProcessSiteTest, RotationIsTakenInDegreesWhateverTheMaskUnit) {
    Project p;
    const auto segments = segmentsOf(6, 6, 100.0);
    auto site = p.create(segments);
    ASSERT_TRUE(p.finished);
    const double f = 4.0;
    // Reference per-segment results are rotated by 30 degrees at 4 Hz.
    const auto reference = MTEditing::getCrosspowersResults(f, segments.at(f), 30.0, MT_ROTATION_ANGLE,
                                                            overlapInflationAt(site->overlapInflations(), f));
    MTProcessOutput expected;
    expected.resultHandler.overlapInflations = site->overlapInflations();
    std::map<double, CrossPowerAvgOut> finals;
    for (const auto& e : segments)
        finals[e.first] = MTEditing::GetMaskedFinalMatrix(e.first, e.second, std::vector<bool>(6, true), 30.0,
                                                          MT_ROTATION_ANGLE, false);
    expected.setAvgMatrices(finals);

    QMap<int, QVariant> data;
    data.insert(RotationRole, 30.0);
    data.insert(RotationTypeRole, int(MT_ROTATION_ANGLE));
    ASSERT_TRUE(site->getWorkbenchView()->addRow("Rotated", data));
    const QModelIndex wb = site->getWorkbenchView()->getSelectedIndex();
    for (PhaseUnit unit : {Degrees, Radians}) {
        site->getMask()->setPhaseUnit(unit);
        // The same angle is entered in the mask's unit: 30 in degrees, or pi/6
        // (0.5235987755982988) in radians. Either way the parameters must come out as 30 degrees.
        site->getWorkbenchView()->setData(wb, unit == Degrees ? 30.0 : 0.5235987755982988, RotationRole);
        const CPFinalResultsParams params = site->finalResultsParams(wb);
        EXPECT_NEAR(params.rotationAngle, 30.0, 1e-9);
        CPFinalResults results(site->getOutputByID(0), site->getMask(), params);
        results.updateCurrentCpOutput(f, segments.at(f), OutputResistivity);
        ASSERT_EQ(results.segmentResults().size(), reference.size());
        EXPECT_NEAR(results.segmentResults()[0].tensor.rhoXX, reference[0].tensor.rhoXX, 1e-9);
        EXPECT_NEAR(results.segmentResults()[0].tensor.phsXY, reference[0].tensor.phsXY, 1e-12);
        MTProcessOutput out;
        site->generateProcOutput(wb, segments, out);
        for (int i = 0; i < expected.frequencies.size(); ++i) {
            EXPECT_NEAR(out.rhoXX[i], expected.rhoXX[i], 1e-9 * (1 + expected.rhoXX[i])) << unit;
            EXPECT_NEAR(out.phaseYX[i], expected.phaseYX[i], 1e-9) << unit;
        }
    }
}

TEST(MTProcessSiteTest, MasksAreNeverLostToAFailedLoad) {
    const auto segments = segmentsOf(6, 6, 100.0);
    {
        // An unreadable mask file is kept aside before anything can save over it.
        Project p;
        p.create(segments);
        const QByteArray garbage(700, 'x');
        // A good copy already holds `mask.unread`, so the damaged content must go to
        // `mask.unread2` and leave the copy untouched.
        QFile::copy(p.file("mask"), p.file("mask.unread")); // an earlier copy is not overwritten
        {
            QFile f(p.file("mask"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(garbage);
        }
        auto site = p.reopen();
        // Bit 0x10 marks a mask that could not be read.
        EXPECT_TRUE(site->getWarningFlags() & 0x10);
        // Activating a workbench may save the mask, so the damaged bytes must already be set aside
        // by then.
        site->setActiveWorkbench(0);
        EXPECT_EQ(readAll(p.file("mask.unread2")), garbage);
        EXPECT_NE(readAll(p.file("mask.unread")), garbage);
    }
    {
        // Opened again and again before any save, one unread content is kept once; another
        // content gets a copy of its own.
        Project p;
        p.create(segments);
        auto damage = [&p](const QByteArray& bytes) {
            QFile f(p.file("mask"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        const QByteArray first(700, 'x'), second(700, 'y');
        damage(first);
        // Three openings with the same damaged content keep one copy; new content then gets
        // `mask.unread2`.
        for (int opening = 0; opening < 3; ++opening)
            EXPECT_TRUE(p.reopen()->getWarningFlags() & 0x10);
        damage(second);
        p.reopen();
        p.reopen();
        QStringList kept = QDir(p.sitePath()).entryList({"mask.unread*"}, QDir::Files, QDir::Name);
        EXPECT_EQ(kept, (QStringList{"mask.unread", "mask.unread2"}));
        EXPECT_EQ(readAll(p.file("mask.unread")), first);
        EXPECT_EQ(readAll(p.file("mask.unread2")), second);
    }
    {
        // Damaged cross powers and no unedited cache: the mask model is replaced, the views follow.
        Project p;
        p.create(segments);
        QFile::remove(p.file("plot_cache_0.bin"));
        // Bytes are overwritten at offset 2000 of the cross powers and the unedited cache is gone,
        // so the outputs cannot be rebuilt.
        orvtest::patchFileBytes(p.file("xp.bin").toStdString(), 2000, {1, 2, 3, 4});
        const QByteArray mask = readAll(p.file("mask"));
        auto site = p.reopen();
        site->loadOutputs();
        CPProxyModel* view = site->getWorkbenchView();
        // Only the "Unedited" row remains, and new workbenches can still be added.
        EXPECT_EQ(view->rowCount(), 1);
        EXPECT_EQ(view->index(0, 0).data().toString(), "Unedited");
        EXPECT_TRUE(view->addRow("W", {}));
        EXPECT_EQ(view->rowCount(), 2);
        site->setActiveWorkbench(1);
        site->save(1, ITEM_APPROVED, "Site A", "");
        // Saving a workbench must not overwrite the mask file on disk, and the site is flagged
        // unusable with 0x01.
        EXPECT_EQ(readAll(p.file("mask")), mask);
        EXPECT_TRUE(site->getWarningFlags() & 0x01);
    }
}

TEST(MTProcessSiteTest, StatusTextIsReadWhateverItsCase) {
    Project p;
    p.create(segmentsOf(4, 4, 100.0));
    // The status is stored as "Approved" with a capital; the mask model must still read it as 1
    // and the site as `ITEM_APPROVED`.
    auto site = p.reopen([](ProcmetaHandler& h) { h.getData().status = "Approved"; });
    EXPECT_EQ(site->getMask()->model()->index(0, 0).data(StatusRole).toInt(), 1);
    EXPECT_EQ(site->ProcessSite::getStatus(), ITEM_APPROVED);
}
