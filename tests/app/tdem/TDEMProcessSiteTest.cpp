#include "tdem/TDEMProcessSite.h"
#include "tdem/TDEMSiteController.h"

#include "csamt/StackRejectionModel.h"
#include "sitebrowser/StackedWorkbenchModel.h"
#include "vtlib/base/VtException.h"

#include "TdemFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QUndoStack>

#include <cmath>
#include <cstring>
#include <limits>

using namespace tdemtest;
using Site = TDEMProcessSite;
using SitePtr = QSharedPointer<TDEMProcessSite>;

namespace {

class TdemSiteTest : public TdemProject {
protected:
    // The one site of a loaded TDEM recording (optionally linked to a JEX recording).
    SitePtr site(const QModelIndex& tdemRow, const QModelIndex& jexRow = {}) {
        if (jexRow.isValid())
            link(tdemRow, jexRow);
        const auto list = controller.generateSites(tdemRow);
        EXPECT_EQ(list.size(), 1);
        return list.value(0);
    }
    // Toggles stack `row` of workbench `id` (made current) through the model's undoable edit.
    static void setAccepted(StackRejectionModel* m, unsigned id, int row, bool accepted) {
        m->setCurrentWBIndex(m->indexByID(id, 0));
        ASSERT_TRUE(m->setData(m->index(row, StackRejectionModel::StackAccepted, m->indexByID(id, 0)), accepted));
    }
    static void overwriteSamples(const std::string& path, double factor) {
        // Same headers and stack lengths, other samples: scale every float after the headers.
        QFile f(qs(path));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        int pos = 128;
        while (pos + 24 <= bytes.size()) {
            uint32_t n = 0;
            memcpy(&n, bytes.constData() + pos + 20, 4);
            for (uint32_t i = 0; i < n; ++i) {
                float v = 0;
                memcpy(&v, bytes.constData() + pos + 24 + 4 * i, 4);
                v = float(v * factor);
                memcpy(bytes.data() + pos + 24 + 4 * i, &v, 4);
            }
            pos += 24 + 4 * int(n);
        }
        f.seek(0);
        f.write(bytes);
    }

    TDEMSiteController controller{&model, &sites};
};

uint32_t kT0 = 1600000000u;

} // namespace

// The mask model lists the stacks of the file the computation reads, not of whichever
// stacked file the folder lists first.
TEST_F(TdemSiteTest, MaskModelComesFromTheProcessedStackedFile) {
    auto& r = tdem("A", kT0);
    const QModelIndex row = load(r);
    // A second stacked file of 7 stacks beside "00000001.stacked" (10 stacks).
    auto& h1 = r.channel("H1");
    const std::string second = r.decimatedFilePath(h1, ".stacked", 2);
    ASSERT_TRUE(QFile::copy(qs(stackedFile(r)), qs(second)));
    {
        orvtest::SyntheticRecording other(tmp.path());
        other.folderNameOverride = "other";
        other.writeRaw = other.writeDecimated = false;
        auto& o = other.addChannel(0, "H1");
        o.stacks = stacks(7, kT0 + 1, halfSpace(100, 1000));
        other.write();
        QFile::remove(qs(second));
        ASSERT_TRUE(QFile::copy(qs(other.stackedFilePath(o)), qs(second)));
    }
    SitePtr s = site(row);
    StackRejectionModel* m = s->getStackMaskModel(TdemChan);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->stackCount(), 10);
    EXPECT_EQ(m->getMask(0).size(), 10u);
    EXPECT_EQ(s->getSiteWarningInfo(-1).flags & 0x02, 0);
    s->recalculateOutput(0);
    EXPECT_EQ(s->getData(Site::DecayStack, 0, 9).isEmpty(), false);

    // Without "00000001.stacked": no model, flag 0x02 and the warning text; the tree sees no workbench.
    ASSERT_TRUE(QFile::remove(qs(stackedFile(r))));
    SitePtr bare = site(row);
    EXPECT_EQ(bare->getStackMaskModel(TdemChan), nullptr);
    EXPECT_EQ(bare->getMaskModel(TdemChan), nullptr);
    const WarningInfo info = bare->getSiteWarningInfo(-1);
    EXPECT_TRUE(info.flags & 0x02);
    EXPECT_TRUE(info.messages.contains("Unexpected number of files found when loading channel stacked time series"));
    EXPECT_EQ(bare->getStatus(), ItemStatus(0));
    EXPECT_THROW(bare->recalculateOutput(0), VtException);
}

// A workbench is computed again only when its inputs changed since its own last computation.
TEST_F(TdemSiteTest, RecomputesOnlyWhenInputsChange) {
    auto& r = tdem("A", kT0);
    SitePtr s = site(load(r));
    StackRejectionModel* m = s->getStackMaskModel(TdemChan);
    ASSERT_NE(m, nullptr);
    s->recalculateOutput(0);
    const QVector<double> first = s->getData(Site::Decay, 0);
    ASSERT_FALSE(first.isEmpty());
    overwriteSamples(stackedFile(r), 3.0);

    s->recalculateOutput(0);
    EXPECT_EQ(s->getData(Site::Decay, 0), first) << "the file was read again";
    EXPECT_EQ(s->computationCount(), 1);

    const int wb = m->createWorkbench("Workbench 1", m->key());
    EXPECT_EQ(s->getData(Site::Decay, uint(wb)), first) << "a new workbench shows workbench 0's results";
    s->recalculateOutput(uint(wb));
    EXPECT_EQ(s->computationCount(), 1) << "same mask as workbench 0: nothing to compute";

    setAccepted(m, uint(wb), 2, false);
    s->recalculateOutput(uint(wb));
    EXPECT_EQ(s->computationCount(), 2);
    const QVector<double> rejected = s->getData(Site::Decay, uint(wb));
    ASSERT_EQ(rejected.size(), first.size());
    EXPECT_NEAR(rejected.last(), 3 * first.last(), 1e-6 * std::fabs(first.last())) << "computed from the new file";
    setAccepted(m, uint(wb), 2, true);
    s->recalculateOutput(uint(wb));
    EXPECT_EQ(s->computationCount(), 3) << "compared with the last computation, not the first";
    EXPECT_EQ(s->getData(Site::Decay, 0), first);
}

// Physics at site level: a 100 ohm m half-space under a square loop of the circle's area.
TEST_F(TdemSiteTest, HalfSpaceResistivityAndDecayUnits) {
    auto& r = tdem("A", kT0);
    SitePtr s = site(load(r));
    s->recalculateOutput(0);
    const QVector<double> times = s->getData(Site::DecayTime, 0), rho = s->getData(Site::Resistivity, 0);
    const QVector<double> decay = s->getData(Site::Decay, 0);
    ASSERT_EQ(times.size(), rho.size());
    ASSERT_EQ(times.size(), decay.size());
    int checked = 0;
    for (int g = 0; g < times.size(); ++g) {
        if (times[g] < 1.0)
            continue;
        EXPECT_NEAR(rho[g], 100, 2) << "gate at " << times[g] << " ms";
        // decay per m^2 of the 1000 m^2 coil: the half-space's own step-off, times in ms
        EXPECT_NEAR(decay[g], stepOff(times[g] / 1000, 100, 10), 0.02 * stepOff(times[g] / 1000, 100, 10));
        ++checked;
    }
    EXPECT_GT(checked, 5);
    EXPECT_EQ(s->getData(Site::TimeGates, 0).size(), times.size() + 4);
}

// Where loop, turns, current and gate delay come from, shown by equal results.
TEST_F(TdemSiteTest, TransmitterValuesComeFromTheJexRecordingUnlessOverridden) {
    TdemLayout tx20;
    tx20.current = 20;
    TdemLayout tdem10;
    tdem10.current = 10;
    TdemLayout own20 = tx20;

    // JEX 20 A, TDEM 10 A, no override == a recording carrying 20 A itself.
    auto& j = jex("J", kT0, tx20);
    j.channel("C1").stacks = stacks(3, kT0 + 1, [](double) { return 1.0; });
    const QModelIndex jexRow = load(j);
    SitePtr linked = site(load(tdem("A", kT0, tdem10)), jexRow);
    SitePtr plain20 = site(load(tdem("B", kT0, own20)));
    linked->recalculateOutput(0);
    plain20->recalculateOutput(0);
    EXPECT_EQ(linked->getData(Site::Resistivity, 0), plain20->getData(Site::Resistivity, 0));
    EXPECT_FALSE(linked->getData(Site::Resistivity, 0).isEmpty());

    // With the override the TDEM recording's own 10 A and gate delay hold, as for a site without JEX.
    TdemLayout override10 = tdem10;
    override10.overrideTx = true;
    override10.gateDelay = 2e-5;
    override10.loopWidth = kSide / 2;
    override10.turns = 2;
    SitePtr overridden = site(load(tdem("C", kT0, override10)), jexRow);
    SitePtr plain10 = site(load(tdem("D", kT0, override10)));
    overridden->recalculateOutput(0);
    plain10->recalculateOutput(0);
    EXPECT_EQ(overridden->getData(Site::Resistivity, 0), plain10->getData(Site::Resistivity, 0));
    EXPECT_EQ(overridden->getData(Site::DecayTime, 0), plain10->getData(Site::DecayTime, 0));
    EXPECT_NE(overridden->getData(Site::Resistivity, 0), linked->getData(Site::Resistivity, 0));
    EXPECT_FALSE(overridden->getData(Site::TxWaveformTime, 0).isEmpty()) << "the waveform is still the JEX one";

    // A NaN ramp counts as no ramp.
    const QModelIndex nanRow = load(tdem("E", kT0));
    model.setData(nanRow.sibling(nanRow.row(), RecordingDataCol::TxRampTime), std::numeric_limits<double>::quiet_NaN());
    SitePtr rampNan = site(nanRow);
    SitePtr rampZero = site(load(tdem("F", kT0)));
    rampNan->recalculateOutput(0);
    rampZero->recalculateOutput(0);
    EXPECT_EQ(rampNan->getData(Site::DecayTime, 0), rampZero->getData(Site::DecayTime, 0));
}

// The averaged transmitter waveform: stacks inside the TDEM span, time axis from the first header.
TEST_F(TdemSiteTest, JexCacheAveragesTheStacksWithinTheRecording) {
    auto& j = jex("J", kT0 - 100);
    auto& c1 = j.channel("C1");
    // Stamped before the start, at the start, inside, at the stop: only the middle two count.
    const uint32_t stamps[] = {kT0 - 1, kT0, kT0 + 300, kT0 + 600};
    for (int k = 0; k < 4; ++k) {
        orvtest::StackRecord s;
        s.sampleRate = 24000;
        s.txFrequency = 5;
        s.time = stamps[k];
        s.samples.assign(8, float(k + 1));
        c1.stacks.push_back(s);
    }
    const QModelIndex jexRow = load(j);
    // The current channel's board module (KBX06-B: 6), which the synthetic metadata does not name.
    model.setData(model.index(0, ChannelDataCols::ChanModuleTypeCol, jexRow), 6);
    SitePtr s = site(load(tdem("A", kT0)), jexRow);
    s->recalculateOutput(0);
    EXPECT_EQ(s->jexReadCount(), 1);
    // Units 3: input volts divided by 0.1.
    const QVector<double> wave = s->getData(Site::TxWaveformTime, 0);
    ASSERT_EQ(wave.size(), 8);
    EXPECT_NEAR(wave[0], -0.025 + 37.0 / 24000 - double(24.7e-6f), 1e-12);
    EXPECT_NEAR(wave[0], -0.0234830333, 1e-9);
    EXPECT_NEAR(wave[7] - wave[0], 7.0 / 24000, 1e-12);
    const GraphDataSources tx = s->getTxWaveformData();
    ASSERT_EQ(tx.values->size(), 8);
    EXPECT_NEAR((*tx.values)[0], 2.5 * 10, 1e-4) << "mean of the stacks at the start and inside (2 and 3), in units 3";
    EXPECT_EQ(s->getTxWaveformStackDataGraph(1).values->value(0), 30.0);
    EXPECT_TRUE(s->getTxWaveformStackDataGraph(2).values->isEmpty());

    s->recalculateOutput(0);
    EXPECT_EQ(s->jexReadCount(), 1);
    s->invalidateJEXCache();
    EXPECT_TRUE(s->getData(Site::TxWaveformTime, 0).isEmpty());
    s->recalculateOutput(0);
    EXPECT_EQ(s->jexReadCount(), 2);
    EXPECT_EQ(s->getData(Site::TxWaveformTime, 0).size(), 8);
}

TEST_F(TdemSiteTest, JexFilesWithoutStacksOrWithoutRatesChangeNothingOrGiveNoWaveform) {
    struct Case {
        const char* name;
        bool noStacks;
        float rate, freq;
    } cases[] = {{"no stacks", true, 24000, 5}, {"zero frequency", false, 24000, 0}, {"zero rate", false, 0, 5}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& j = jex("J" + std::to_string(n), kT0);
        if (c.noStacks) {
            j.write();
            j.writeStackedFile(j.channel("C1")); // the header alone
        } else {
            orvtest::StackRecord s;
            s.sampleRate = c.rate;
            s.txFrequency = c.freq;
            s.time = kT0 + 5;
            s.samples.assign(8, 1.0f);
            j.channel("C1").stacks = {s};
        }
        const QModelIndex jexRow = load(j);
        SitePtr s = site(load(tdem("T" + std::to_string(n++), kT0)), jexRow);
        s->recalculateOutput(0);
        EXPECT_TRUE(s->getData(Site::TxWaveformTime, 0).isEmpty());
        EXPECT_TRUE(s->getTxWaveformData().values->isEmpty());
        if (c.noStacks) {
            EXPECT_EQ(s->computationCount(), 0);
            EXPECT_TRUE(s->getData(Site::Resistivity, 0).isEmpty());
        } else {
            EXPECT_EQ(s->computationCount(), 1);
            const QVector<double> rho = s->getData(Site::Resistivity, 0);
            ASSERT_FALSE(rho.isEmpty());
            for (double v : rho)
                EXPECT_TRUE(std::isfinite(v));
        }
    }
}

TEST(TdemSiteRanges, LinearAndDecadeRules) {
    const struct {
        QVector<double> values;
        int decades; // -1: linear
        double lower, upper;
    } cases[] = {
        {{2, 2, 2}, -1, 1, 3},
        {{-1, 3}, -1, -3, 5},
        {{1, 3}, -1, 0, 4},
        {{}, -1, -1, 1},
        {{0.05, 0.2, 8.3}, 0, 0.01, 10},
        {{0, -5, 0.003, 42}, 1, 1e-4, 1000},
        {{20000, 50000}, 0, 1e4, 1e5},
        {{20000, 50000}, 2, 1e2, 1e7},
        {{}, 1, 1e3, 0},
        {{-3, 0}, 2, 1e2, 0},
    };
    for (const auto& c : cases) {
        const QPair<double, double> r = c.decades < 0 ? Site::getLinearRanges(c.values)
                                                      : Site::getPowerOf10Ranges(c.values, c.decades);
        EXPECT_NEAR(r.first, c.lower, 1e-12 * std::fabs(c.lower)) << c.decades << " " << c.values.size();
        EXPECT_NEAR(r.second, c.upper, 1e-12 * std::fabs(c.upper)) << c.decades << " " << c.values.size();
    }
}

TEST_F(TdemSiteTest, SeriesAndSourcesOfWorkbenches) {
    auto& r = tdem("A", kT0);
    SitePtr s = site(load(r));
    s->getStackMaskModel(TdemChan);
    // Reading a series never creates a workbench entry; a graph source does.
    EXPECT_TRUE(s->getData(Site::RxWaveform, 5, 0).isEmpty());
    EXPECT_TRUE(s->getData(Site::TDEMDataTypes(11), 0).isEmpty());
    EXPECT_EQ(s->getDataRange(Site::TDEMDataTypeRanges(7), 0), qMakePair(0.0, 0.0));
    const GraphDataSources bostick = s->getBostickTransformationData();
    EXPECT_TRUE(!bostick.keys && !bostick.values && !bostick.errors && !bostick.opacities);

    const GraphDataSources rx = s->getRxWaveformData(5);
    ASSERT_TRUE(rx.keys && rx.values);
    EXPECT_TRUE(rx.values->isEmpty());

    s->recalculateOutput(0);
    const GraphDataSources decay = s->getDecayData(0);
    EXPECT_EQ(*decay.values, s->getData(Site::Decay, 0));
    EXPECT_EQ(*decay.errors, s->getData(Site::DecayStdev, 0));
    // Every stack equals the mean here: each stack's decay is the decay, gate by gate.
    const QVector<double> stack9 = s->getData(Site::DecayStack, 0, 9);
    ASSERT_EQ(stack9.size(), decay.values->size());
    for (int g = 0; g < stack9.size(); ++g)
        EXPECT_NEAR(stack9[g], (*decay.values)[g], 1e-9 * std::fabs((*decay.values)[g])) << g;
    EXPECT_EQ(s->getData(Site::RxWaveformStack, 0, 9).size(), int(kSamples));
    // Stack indexes at or past the count: empty series, never a read past the end.
    for (int bad : {10, 11, -1}) {
        EXPECT_TRUE(s->getData(Site::RxWaveformStack, 0, bad).isEmpty()) << bad;
        EXPECT_TRUE(s->getDecayStackDataGraph(0, bad).values->isEmpty()) << bad;
        EXPECT_TRUE(s->getRxWaveformStackDataGraph(0, bad).values->isEmpty()) << bad;
    }
    // Decay range: one extra decade around the decay's own.
    const QPair<double, double> range = s->getDataRange(Site::DecayRange, 0);
    EXPECT_EQ(range, Site::getPowerOf10Ranges(s->getData(Site::Decay, 0), 1));
    // Sources point into the site: a recomputation of the workbench shows through them.
    const GraphDataSources rho = s->getResistivityData(0);
    const QVector<double> before = *rho.values;
    StackRejectionModel* m = s->getStackMaskModel(TdemChan);
    const int wb = m->createWorkbench("W", m->key());
    const GraphDataSources rhoWb = s->getResistivityData(uint(wb));
    m->setCurrentWBIndex(m->indexByID(uint(wb), 0));
    ASSERT_TRUE(m->setData(m->index(0, StackRejectionModel::StackAccepted, m->indexByID(uint(wb), 0)), false));
    s->recalculateOutput(uint(wb));
    EXPECT_EQ(rhoWb.values->size(), before.size());
    EXPECT_EQ(*rho.values, before);
    // Removing the workbench drops its results.
    s->removeWorkbench(uint(wb), TdemChan);
    EXPECT_TRUE(s->getData(Site::Resistivity, uint(wb)).isEmpty());
    EXPECT_FALSE(m->indexByID(uint(wb), 0).isValid());
}

TEST_F(TdemSiteTest, ActiveWorkbenchStatusAndMaskFile) {
    auto& r = tdem("A", kT0);
    SitePtr s = site(load(r));
    StackRejectionModel* m = s->getStackMaskModel(TdemChan);
    const int w1 = m->createWorkbench("W1", m->key());
    const int w2 = m->createWorkbench("W2", m->key());
    const QString mask = QFileInfo(qs(stackedFile(r))).absolutePath() + "/mask.bin";
    s->setActiveWorkbench(42);
    EXPECT_EQ(m->getCurrentWBID(), 0u);
    EXPECT_FALSE(QFile::exists(mask));
    m->removeWorkbench(w1);
    QSignalSpy changed(s.data(), &ProcessSite::stateChangedEvent);
    s->setActiveWorkbench(uint(w2));
    EXPECT_EQ(m->getCurrentWBID(), unsigned(w2));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(QFile::exists(mask));
    m->setData(m->indexByID(uint(w2), StackRejectionModel::WbStatus), 1);
    EXPECT_EQ(s->getStatus(), ItemStatus(1));
    s->save(ITEM_REJECTED);
    EXPECT_EQ(ProcessSite::statusFromText(s->procmetaHandler().getData().status), ITEM_REJECTED);
    // Nothing but the mask file is written into the channel folder.
    QStringList files = QDir(QFileInfo(mask).absolutePath()).entryList(QDir::Files);
    files.sort();
    QStringList expected{QFileInfo(mask).fileName(), QFileInfo(qs(stackedFile(r))).fileName()};
    expected.sort();
    EXPECT_EQ(files, expected);
}
