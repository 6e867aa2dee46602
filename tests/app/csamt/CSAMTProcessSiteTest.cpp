// CSAMT sites over synthetic recordings: physics end to end, the E/H mask merge, the result cache
// and its asynchronous requests, calibration updates, workbenches and loading.
#include "CsamtSiteFixtures.h"
#include "HalfSpaceFixture.h"

#include "app/plots/PlotTestSupport.h"
#include "common/ChannelDataCols.h"
#include "csamt/StackRejectionModel.h"
#include "vtlib/base/VtException.h"
#include "vtlib/calibration/SystemResponse.h"
#include "vtlib/dsp/EstimationMath.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>

using namespace csamttest;
namespace fs = std::filesystem;

namespace {

// Makes a workbench of the E model current and rejects the given stacks in it.
unsigned int editWorkbench(CSAMTProcessSite& site, std::initializer_list<int> rejected) {
    StackRejectionModel* model = site.getMaskModel(CsamtE);
    // The workbench takes the model's key. It is made current through its ID at row 0, and column
    // 4 of its stack rows is set false to reject them.
    const int id = model->createWorkbench("edit", model->key());
    model->setCurrentWBIndex(model->indexByID(unsigned(id), 0));
    const QModelIndex wb = model->getCurrentWBIndex(0);
    for (int row : rejected)
        EXPECT_TRUE(model->setData(model->index(row, 4, wb), false, Qt::EditRole));
    return unsigned(id);
}

// A failed open ends only this helper, through the gtest assertion; the caller goes on.
void replaceWithBytes(const std::string& path, const QByteArray& bytes) {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Counts the responses the site builds, per component.
class CountingSite : public CSAMTProcessSite {
public:
    using CSAMTProcessSite::CSAMTProcessSite;
    // Each call is counted per component before delegating. When withoutResponseSet is on, the
    // real response is dropped for one that holds only the H channel's parameters under Hx. That
    // case must still yield a result, with "No system response" logged.
    SystemResponse* newSystemResponse(ProcessingComponents c) override {
        ++built[c];
        SystemResponse* real = CSAMTProcessSite::newSystemResponse(c);
        if (!withoutResponseSet || !real)
            return real;
        delete real; // a response that holds another channel only
        return new SystemResponse(otherChannel(), ProcessType(4), false);
    }
    std::map<ProcessingComponents, ChanParams> otherChannel() const {
        ChanParams p = getChannelInfo(CsamtH).toChanParams(RECEIVER_KVR6, QDateTime(), EXT_FILTER_NONE, {}, 0);
        return {{Hx, p}};
    }
    // Tests clear this after the first computation, so the counts cover calibration updates only.
    QMap<ProcessingComponents, int> built;
    bool withoutResponseSet = false;
};

} // namespace

TEST(CSAMTProcessSiteTest, HalfSpaceOfHundredOhmMetresEndToEnd) {
    // The E polarity must not show in the result. The stacks are written 64 then 8 and come back
    // ascending.
    for (bool inverted : {false, true}) {
        SCOPED_TRACE(inverted ? "E written inverted" : "E upright");
        HalfSpace survey;
        survey.eInverted = inverted;
        survey.writeStacks({64, 8}, 3);
        auto site = survey.site();
        const CSAMTProcessOutput* out = site->getOutputByID(0);
        ASSERT_EQ(out->frequencies, (QVector<double>{8, 64}));
        for (int i = 0; i < 2; ++i) {
            EXPECT_NEAR(out->rhoXY[i], 100.0, 1.0) << out->frequencies[i] << " Hz";
            EXPECT_NEAR(out->phaseXY[i], 45.0, 0.5) << out->frequencies[i] << " Hz";
            // impXY = 5·rho·f, so 100 Ω·m at 8 Hz gives 4000, checked to 1 %.
            EXPECT_NEAR(out->impXY[i], 5 * 100 * out->frequencies[i], 0.01 * 500 * out->frequencies[i]);
        }
        EXPECT_TRUE(site->areResultsUpToDate(0));
    }
}

namespace {

// One leg of the electric input of a KBX05/KBX06 board, solved from its ladder: the electrode
// (contact plus series resistance) drives node 1 with Cin to ground; Rser and the choke
// (L with its winding resistance, shunted by Rp) lead to node 2 with Co to ground.
std::complex<double> electricInputLeg(double f, double contact) {
    // s is jω. The electrode's contact and the 100 Ω series resistance form rt. The choke is 16 Ω
    // plus 1 mH, in parallel with 2490 Ω.
    const std::complex<double> s(0.0, 2 * M_PI * f);
    const double rt = contact + 100.0;
    const std::complex<double> yin = s * 8.9e-12, yo = s * 1e-9;
    const std::complex<double> zg = 1.0 / (1.0 / (16.0 + s * 1e-3) + 1.0 / 2490.0);
    // Solving the two node equations gives V2/Vs. The return value is that transfer, whose phase
    // lag is the delay under test.
    const std::complex<double> zs = 390.0 + zg;
    // node 2: V1 = V2 (1 + zs yo); node 1: (V1 - Vs) / rt + V1 yin + V2 yo = 0
    return 1.0 / (rt * ((1.0 + zs * yo) * (1.0 / rt + yin) + yo));
}

} // namespace

// Electrodes of 1200 and 1300 ohms delay E by about 1.77 us against H on these boards: 5 degrees
// at 8 kHz, which the E channel's response must take off again.
TEST(CSAMTProcessSiteTest, ElectrodeInputDelayIsTakenOffUpToEightKilohertz) {
    HalfSpace survey;
    // 24 kHz with 2400 samples gives 0.1 s stacks, and 8 kHz sits below the 12 kHz Nyquist limit.
    // The two legs are combined as the square root of their product.
    survey.rate = 24000.0f;
    survey.samples = 2400;
    survey.rec.row(0).set(ChannelDataCols::ChanPositiveResistance, 1200.0, Qt::UserRole);
    survey.rec.row(0).set(ChannelDataCols::ChanNegativeResistance, 1300.0, Qt::UserRole);
    survey.eBoardInput = [](double f) {
        return std::sqrt(electricInputLeg(f, 1200.0) * electricInputLeg(f, 1300.0));
    };
    const std::complex<double> at8k = survey.eBoardInput(8000.0);
    // A delay of 1.77 µs at 8 kHz is 360·8000·1.77e-6 ≈ 5.1 degrees of lag.
    ASSERT_NEAR(std::arg(at8k) * 180 / M_PI, -5.09, 0.01); // the delay is there to take off
    survey.writeStacks({1000, 2000, 4000, 8000}, 2);
    auto site = survey.site();
    const CSAMTProcessOutput* out = site->getOutputByID(0);
    ASSERT_EQ(out->frequencies.size(), 4);
    for (int i = 0; i < out->frequencies.size(); ++i) {
        // The 0.2 degree tolerance is far below the 5 degree lag, so the E response must remove
        // the lag at every frequency.
        EXPECT_NEAR(out->phaseXY[i], 45.0, 0.2) << out->frequencies[i] << " Hz";
        EXPECT_NEAR(out->rhoXY[i], 100.0, 1.0) << out->frequencies[i] << " Hz";
    }
}

TEST(CSAMTProcessSiteTest, MaskMergeOfElectricWorkbenchAndMagneticSource) {
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(100, Qt::UTC);
    const auto at = [&](int s) { return t0.addSecs(s - 100); };
    const std::vector<unsigned int> times{100, 101, 102, 103, 104, 105};
    const std::vector<bool> allH(6, true);
    const struct {
        const char* name;
        std::vector<bool> e, h;
        CSAMTProcessSite::MaskTimes times;
        std::vector<bool> expected;
    } cases[] = {
        {"same recording: element-wise AND", {1, 0, 1, 1}, {1, 1, 0, 1}, {}, {1, 0, 0, 1}},
        {"H starts earlier: E flags from the first H stack after the E start",
         {0, 1, 1},
         allH,
         {false, at(102), at(200), at(100), at(200), times},
         {0, 0, 0, 0, 1, 1}},
        {"E stops earlier: H stacks after the stop rejected unless inside the E flags",
         {1, 1, 0, 1},
         allH,
         {false, at(100), at(102), at(100), at(200), times},
         {1, 1, 0, 1, 0, 0}},
        {"more E flags than H stacks", {1, 0, 1, 1, 0, 1}, {1, 1, 1}, {}, {1, 0, 1}},
        {"workbench 0: every E stack accepted", {1, 1, 1, 1}, {1, 0, 1, 1}, {}, {1, 0, 1, 1}},
    };
    // In the second case E starts at 102. H stacks 100 to 102 are rejected, and the E flags 0, 1,
    // 1 land on 103, 104, 105. In the third case E stops at 102, yet 103 keeps its flag 1 because
    // the four E flags reach it. Stacks 104 and 105 are rejected.
    for (const auto& c : cases)
        EXPECT_EQ(CSAMTProcessSite::mergeStackMasks(c.e, c.h, c.times), c.expected) << c.name;
}

TEST(CSAMTProcessSiteTest, CachedResultsAndRequests) {
    HalfSpace survey;
    survey.writeStacks({8, 64}, 3, 4, 2.0);
    auto site = survey.site();
    QSignalSpy spy(site.data(), &CSAMTProcessSite::outputAvailable);

    // Up to date: answered before the call returns, nothing started.
    CSAMTProcessOutput* zero = site->getOutputByID(0);
    QThreadPool::globalInstance()->waitForDone(); // the worker ends just after handing its result
    // The result is current, so the request emits the cached pointer synchronously and starts no
    // thread.
    site->requestOutputByID(0);
    EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<CSAMTProcessOutput*>(), zero);
    spy.clear();

    // Two quick requests: only the second is reported.
    const unsigned int one = editWorkbench(*site, {4});
    const unsigned int two = editWorkbench(*site, {0});
    // The second request supersedes the first. Only workbench two's result is emitted, with an
    // empty error text.
    site->requestOutputByID(one);
    site->requestOutputByID(two);
    ASSERT_TRUE(spy.wait(10000));
    QTest::qWait(200);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(1).toString(), QString());
    EXPECT_EQ(spy.at(0).at(0).value<CSAMTProcessOutput*>(), site->getOutputByID(two));
    // Workbench one's asynchronous result was discarded, so it is stale until the blocking call
    // computes it.
    EXPECT_FALSE(site->areResultsUpToDate(one));
    const double rhoOne = site->getOutputByID(one)->rhoXY[1];
    EXPECT_TRUE(site->areResultsUpToDate(one));
    // Index 1 is 64 Hz. Rejecting row 4 in workbench one lowers rho there by more than 10 %.
    EXPECT_LT(rhoOne, 0.9 * zero->rhoXY[1]) << "the stack of double E is left out";

    // Unmarked mask changes compute nothing; marked ones do (one 64 Hz stack left: 35 % error bar).
    StackRejectionModel* model = site->getMaskModel(CsamtE);
    model->setCurrentWBIndex(model->indexByID(one, 0));
    // Rows 3 and 4 are now rejected in workbench one. Editing the mask alone does not mark the
    // result stale, so the cached error bar is read back.
    ASSERT_TRUE(model->setData(model->index(3, 4, model->getCurrentWBIndex(0)), false, Qt::EditRole));
    const double errorOne = site->getOutputByID(one)->rhoErrXY[1];
    EXPECT_LT(errorOne, 0.01 * rhoOne);
    // An unmarked reload keeps the cached output. A marked one recomputes, and with one 64 Hz
    // stack left the 35 % rule applies.
    site->reloadOutput(one, false);
    EXPECT_EQ(site->getOutputByID(one)->rhoErrXY[1], errorOne);
    site->reloadOutput(one, true);
    EXPECT_NEAR(site->getOutputByID(one)->rhoErrXY[1], 0.35 * rhoOne, 0.01 * rhoOne);

    // Cancelled: no asynchronous answer, blocking calls still compute and cache.
    spy.clear();
    // After the cancel, requests for a real workbench and for the unknown 77 emit nothing within
    // 300 ms. getOutputByID still computes and caches.
    site->cancelCsamtProcFutures();
    site->invalidateOutput();
    site->requestOutputByID(one);
    site->requestOutputByID(77);
    QTest::qWait(300);
    EXPECT_EQ(spy.count(), 0);
    site->getOutputByID(one);
    EXPECT_TRUE(site->areResultsUpToDate(one));
}

TEST(CSAMTProcessSiteTest, AResultStartedBeforeAMaskEditIsNeverStoredAsCurrent) {
    for (bool blockingReload : {false, true}) {
        SCOPED_TRACE(blockingReload ? "reloadOutput(1, true)" : "invalidateOutput()");
        HalfSpace survey;
        survey.writeStacks({8, 64}, 3, 4, 2.0);
        auto site = survey.site();
        const unsigned int wb = editWorkbench(*site, {});
        QSignalSpy spy(site.data(), &CSAMTProcessSite::outputAvailable);
        // The request starts with the old mask, and row 4 is rejected while it runs. The single
        // emitted result must already reflect the new mask. A fresh blocking computation after
        // another invalidate must match it.
        site->requestOutputByID(wb);
        StackRejectionModel* model = site->getMaskModel(CsamtE);
        ASSERT_TRUE(model->setData(model->index(4, 4, model->indexByID(wb, 0)), false, Qt::EditRole));
        if (blockingReload)
            site->reloadOutput(wb, true);
        else
            site->invalidateOutput();
        ASSERT_TRUE(spy.wait(10000));
        QTest::qWait(200);
        ASSERT_EQ(spy.count(), 1);
        auto* emitted = spy.at(0).at(0).value<CSAMTProcessOutput*>();
        ASSERT_NE(emitted, nullptr);
        EXPECT_TRUE(site->areResultsUpToDate(wb));
        const QVector<double> shown = emitted->rhoXY;
        site->invalidateOutput();
        EXPECT_EQ(site->getOutputByID(wb)->rhoXY, shown) << "a blocking computation with the new mask";
    }
}

TEST(CSAMTProcessSiteTest, RequestsThatCannotComputeStillAnswerOnce) {
    enum Fault { NoStackedFile, NotStacked, UnknownWorkbench, NoResponseSet };
    const struct {
        Fault fault;
        bool expectOutput;
        QString textStart;
    } cases[] = {{NoStackedFile, false, "CSAMT processing failed:"},
                 {NotStacked, false, "CSAMT processing failed:Requested file: "},
                 {UnknownWorkbench, false, "CSAMT processing failed:workbench 7 does not exist"},
                 {NoResponseSet, true, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.fault));
        HalfSpace survey;
        survey.writeStacks({8}, 2);
        if (c.fault == NoStackedFile)
            fs::remove(survey.rec.stackedFile("E1"));
        if (c.fault == NotStacked)
            replaceWithBytes(survey.rec.stackedFile("E1"), QByteArray(256, '\x01'));
        auto site = QSharedPointer<CountingSite>::create(survey.project.sitePath(),
                                                         csamtMetadata(survey.rec, survey.rec.row(0), survey.rec,
                                                                       survey.rec.row(1)));
        site->withoutResponseSet = c.fault == NoResponseSet;
        MessageCapture log;
        QSignalSpy spy(site.data(), &CSAMTProcessSite::outputAvailable);
        site->requestOutputByID(c.fault == UnknownWorkbench ? 7 : 0);
        // The count check accepts an answer emitted before requestOutputByID returns. The short
        // wait then catches any second emission.
        ASSERT_TRUE(spy.count() == 1 || spy.wait(10000));
        QTest::qWait(100);
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0).value<CSAMTProcessOutput*>() != nullptr, c.expectOutput);
        const QString text = spy.at(0).at(1).toString();
        EXPECT_TRUE(c.textStart.isEmpty() ? text.isEmpty() : text.startsWith(c.textStart)) << text.toStdString();
        if (c.fault == NoResponseSet) {
            EXPECT_TRUE(log.contains("No system response"));
        }
        if (c.fault == NoStackedFile) {
            // The calls that need the electric model warn and do nothing.
            EXPECT_EQ(site->getStatus(), ITEM_UNAPPROVED);
            EXPECT_EQ(site->getWbName(0), QString());
            site->setActiveWorkbench(0);
            site->removeWorkbench(0);
            EXPECT_NE(site->getWarningFlags() & 0x02, 0);
            EXPECT_TRUE(log.contains("Unexpected number of files found when loading channel stacked time series"));
        }
    }
}

TEST(CSAMTProcessSiteTest, DamagedStackedFileKeepsPaintingAndFailsWhenAsked) {
    HalfSpace survey;
    survey.writeStacks({8}, 2);
    // Only H is damaged. getStatus must not throw, and the load failure is logged once over both
    // calls. The blocking computation still raises VT_INVALID_DATA_FILE.
    replaceWithBytes(survey.rec.stackedFile("H1"), QByteArray(256, '\x05'));
    auto site = survey.site();
    MessageCapture log;
    EXPECT_NO_THROW(EXPECT_EQ(site->getStatus(), ITEM_UNAPPROVED));
    EXPECT_NO_THROW(site->getStatus());
    EXPECT_NE(site->getWarningFlags() & 0x02, 0);
    int reports = 0;
    for (const QString& m : log.messages)
        reports += m.contains("cannot be loaded") ? 1 : 0;
    EXPECT_EQ(reports, 1) << "reported once, not per repaint";
    try {
        site->getOutputByID(0);
        ADD_FAILURE() << "no exception";
    } catch (const VtException& e) {
        EXPECT_EQ(e.type, VT_INVALID_DATA_FILE);
    }
}

TEST(CSAMTProcessSiteTest, LibraryErrorOfThePoolTaskReachesTheGuiThreadWithItsText) {
    HalfSpace survey;
    survey.writeStacks({8}, 2);
    auto site = survey.site();
    // The site is loaded before E is overwritten, so the failure arises in the pool task's read.
    // Its message, with the normalized path, is emitted to a receiver on the GUI thread.
    site->loadSite();
    ASSERT_TRUE(site->isLoaded());
    const std::string ePath = survey.rec.stackedFile("E1");
    replaceWithBytes(ePath, QByteArray(256, '\x01'));
    QThread* receivedOn = nullptr;
    QObject::connect(site.data(), &CSAMTProcessSite::outputAvailable, site.data(),
                     [&](CSAMTProcessOutput*, QString) { receivedOn = QThread::currentThread(); });
    QSignalSpy spy(site.data(), &CSAMTProcessSite::outputAvailable);
    site->requestOutputByID(0);
    ASSERT_TRUE(spy.wait(10000));
    EXPECT_EQ(spy.at(0).at(0).value<CSAMTProcessOutput*>(), nullptr);
    EXPECT_EQ(spy.at(0).at(1).toString(),
              "CSAMT processing failed:Requested file: " + QString::fromStdString(fs::path(ePath).lexically_normal()) +
                  " is not stacked time series.");
    EXPECT_EQ(receivedOn, QThread::currentThread());
    // A failed computation leaves the cache stale.
    EXPECT_FALSE(site->areResultsUpToDate(0));
}

TEST(CSAMTProcessSiteTest, CalibrationUpdatesRebuildEachResponseAtMostOnce) {
    const struct {
        const char* name;
        bool receiver, sensor;
        int eBuilt, hBuilt;
    } cases[] = {{"neither key", false, false, 0, 0},
                 {"receiver only", true, false, 1, 1},
                 {"sensor only", false, true, 0, 1},
                 {"both", true, true, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HalfSpace survey;
        // The H row's column 10 is set to 4321, which the sensor key below matches.
        survey.rec.row(1).set(10, 4321);
        survey.writeStacks({8}, 2);
        auto site = QSharedPointer<CountingSite>::create(survey.project.sitePath(),
                                                         csamtMetadata(survey.rec, survey.rec.row(0), survey.rec,
                                                                       survey.rec.row(1)));
        site->getOutputByID(0);
        site->built.clear();
        // Key 999 matches nothing. Key 10128 rebuilds both the E and H responses, while 4321
        // rebuilds only H. Both keys still rebuild each response once, and results go stale only
        // if something was rebuilt.
        QMap<QString, QString> files{{"999", "other.rxcal"}};
        if (c.receiver)
            files.insert("10128", "10128.rxcal");
        if (c.sensor)
            files.insert("4321", "H4321.scal");
        site->updateCalibration(files);
        EXPECT_EQ(site->built.value(CsamtE), c.eBuilt);
        EXPECT_EQ(site->built.value(CsamtH), c.hBuilt);
        EXPECT_EQ(site->areResultsUpToDate(0), c.eBuilt + c.hBuilt == 0);
        if (c.receiver) {
            EXPECT_EQ(site->getChannelInfo(CsamtE).receiverCalFile, "10128.rxcal");
        }
        if (c.sensor) {
            EXPECT_EQ(site->getChannelInfo(CsamtH).sensorCalFile, "H4321.scal");
        }
    }
}

TEST(CSAMTProcessSiteTest, WorkbenchIdsAreNotRowsAndTheActiveOneIsSaved) {
    HalfSpace survey;
    survey.writeStacks({8}, 3);
    auto site = survey.site();
    StackRejectionModel* model = site->getMaskModel(CsamtE);
    const int one = model->createWorkbench("one", model->key());
    // Each new workbench takes the next ID, 1 then 2. After 1 is removed, ID 2 still names "two"
    // although it now sits in row 1.
    const int two = model->createWorkbench("two", model->key());
    ASSERT_EQ(one, 1);
    ASSERT_EQ(two, 2);
    site->removeWorkbench(1);
    EXPECT_EQ(site->getWbName(2), "two");
    EXPECT_EQ(site->getWbName(1), QString());

    QSignalSpy changed(site.data(), &ItemInterface::stateChangedEvent);
    // Making workbench 2 active emits stateChangedEvent once and writes the mask file. A fresh
    // model read from that file finds "two" current.
    site->setActiveWorkbench(2);
    EXPECT_EQ(model->getCurrentWBID(), 2u);
    EXPECT_EQ(changed.count(), 1);
    const QString maskPath = model->maskFilePath();
    StackRejectionModel reread(maskPath, QVector<float>(3, 8), QVector<float>(3, kRate), QVector<unsigned>(3, kStart),
                               model->key());
    // The file keeps workbenches by position: the reader numbers them anew.
    EXPECT_EQ(reread.getCurrentWBIndex(0).data().toString(), "two");

    // An unknown ID 5 is only logged. No signal follows, and the mask file's bytes stay unchanged.
    QFile file(maskPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    MessageCapture log;
    site->setActiveWorkbench(5);
    EXPECT_TRUE(log.contains("Trying to set invalid WB"));
    EXPECT_EQ(changed.count(), 1);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST(CSAMTProcessSiteTest, MaskTagsNameTheMagneticSource) {
    HalfSpace survey;
    Recording borrowed(survey.project.dir.path(), 20477, kStart, 600);
    auto& bh = borrowed.addChannel(0, "H3");
    bh.stacks = orvtest::makeStacks(2, kSamples, kRate, 8, kStart, 1, [](double) { return 0.0; });
    borrowed.write();
    survey.writeStacks({8}, 2);

    // The E mask key is the H recording's ID plus its H channel name, for a local or borrowed H.
    // The H model's key stays "Generic".
    for (bool local : {true, false}) {
        Recording& hRec = local ? survey.rec : borrowed;
        FakeChannelRow& hRow = local ? survey.rec.row(1) : borrowed.row(0);
        CSAMTProcessSite site(survey.project.sitePath(), csamtMetadata(survey.rec, survey.rec.row(0), hRec, hRow));
        EXPECT_EQ(site.getMaskModel(CsamtE)->key(), hRec.id() + (local ? "H1" : "H3"));
        EXPECT_EQ(site.getMaskModel(CsamtH)->key(), "Generic");
    }

    Recording jex(survey.project.dir.path(), 3311, kStart, 600);
    jex.addChannel(0, "C1").stacks = orvtest::makeStacks(2, kSamples, kRate, 8, kStart, 1, [](double) { return 0.1; });
    jex.write();
    JEXProcessSite jexSite(QString::fromStdString(jex.synthetic.folderPath()) + "/_process_sites/",
                           jexMetadata(jex, jex.row(0)));
    jexSite.loadSite();
    // A JEX site has no H source, and its mask key is "NoH".
    ASSERT_NE(jexSite.getMaskModel(), nullptr);
    EXPECT_EQ(jexSite.getMaskModel()->key(), "NoH");
}

TEST(CSAMTProcessSiteTest, LoadingFindsExactlyOneStackedFile) {
    enum Extra { Nothing, NoFile, SecondFile, DirectoryNamedStacked, LinkNamedStacked };
    const struct {
        Extra extra;
        bool loads;
    } cases[] = {{Nothing, true}, {NoFile, false}, {SecondFile, false}, {DirectoryNamedStacked, true},
                 {LinkNamedStacked, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.extra));
        Project project;
        Recording jex(project.dir.path(), 3311, kStart, 600);
        jex.addChannel(0, "C1").stacks =
            orvtest::makeStacks(3, kSamples, kRate, 8, kStart, 1, [](double) { return 0.1; });
        jex.write();
        const std::string file = jex.stackedFile("C1");
        const fs::path folder = fs::path(file).parent_path();
        if (c.extra == NoFile)
            fs::rename(file, folder / "kept.aside");
        if (c.extra == SecondFile)
            fs::copy_file(file, folder / "second.stacked");
        if (c.extra == DirectoryNamedStacked)
            fs::create_directory(folder / "x.stacked");
        if (c.extra == LinkNamedStacked)
            fs::create_symlink(file, folder / "y.stacked");

        JEXProcessSite site(QString::fromStdString(jex.synthetic.folderPath()) + "/_process_sites/",
                            jexMetadata(jex, jex.row(0)));
        // Construction reads nothing, so no warning bit exists before loadSite.
        EXPECT_EQ(site.getWarningFlags() & 0x02, 0) << "nothing read before the first load";
        MessageCapture log;
        site.loadSite();
        EXPECT_EQ(site.isLoaded(), c.loads);
        EXPECT_EQ(site.getWarningFlags() & 0x02 ? false : true, c.loads);
        // A failed load logs the file count and leaves no model. Once the folder is put back, the
        // next loadSite loads.
        if (!c.loads) {
            EXPECT_TRUE(log.contains("Unexpected number of files found when loading channel stacked time series"));
            EXPECT_EQ(site.getMaskModel(), nullptr);
            if (c.extra == SecondFile)
                fs::remove(folder / "second.stacked");
            else
                fs::rename(folder / "kept.aside", file);
            site.loadSite();
            EXPECT_TRUE(site.isLoaded()) << "retried on the next call";
        }
        StackRejectionModel* model = site.getMaskModel();
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->stackCount(), 3);
        EXPECT_EQ(model->rowCount(), 1);
        // Column 7 of the third stack row holds that stack's time, kStart + 2.
        EXPECT_EQ(model->index(2, 7, model->index(0, 0)).data(Qt::UserRole).toUInt(), kStart + 2);
        site.loadSite();
        EXPECT_EQ(site.getMaskModel(), model) << "a second load keeps the model";
    }
}

TEST(CSAMTProcessSiteTest, UnreadableMaskFileLoadsFreshAndIsReported) {
    HalfSpace survey;
    survey.writeStacks({8}, 2);
    // The mask file is replaced with text, and no flag shows before loading. getMaskModel loads
    // the site and starts a fresh model with one "Unedited" workbench. The reader's error becomes
    // the only warning message, under bit 0x02.
    replaceWithBytes(survey.rec.channelFolder(0) + "/mask.bin", QByteArray("not a mask file at all"));
    auto site = survey.site();
    EXPECT_EQ(site->getSiteWarningInfo(0).flags, 0) << "no flags before the first load";
    StackRejectionModel* model = site->getMaskModel(CsamtE);
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(site->isLoaded());
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(site->getWbName(0), "Unedited");
    const WarningInfo info = site->getSiteWarningInfo(0);
    EXPECT_EQ(info.flags, 0x02);
    ASSERT_EQ(info.messages.size(), 1);
    EXPECT_EQ(info.messages[0], model->loadError());
    EXPECT_TRUE(info.messages[0].startsWith("Mask file not supported: ")) << info.messages[0].toStdString();
}

TEST(CSAMTProcessSiteTest, SitesWithoutTheirComponentsAreFlaggedNotRefused) {
    Project project;
    ProcmetaData data;
    // The metadata says load succeeded but names no components. Both site types still construct:
    // they log invalid metadata and raise bit 0x02. Later, the JEX load fails without a model, and
    // the CSAMT calibration update is refused with a log line.
    data.loadFailed = false;
    data.processType = 4;
    ProcmetaHandler empty;
    empty.loadFromMemory(data);
    MessageCapture log;
    CSAMTProcessSite csamt(project.sitePath(), empty);
    JEXProcessSite jex(project.sitePath(), empty);
    EXPECT_TRUE(log.contains("CSAMTSite err::InvalidMetadata"));
    EXPECT_TRUE(log.contains("JEXSite errr::InvalidMetadata"));
    EXPECT_NE(csamt.getWarningFlags() & 0x02, 0);
    EXPECT_NE(jex.getWarningFlags() & 0x02, 0);
    jex.loadSite();
    EXPECT_FALSE(jex.isLoaded());
    EXPECT_EQ(jex.getMaskModel(), nullptr);
    csamt.updateCalibration({{"1", "a.rxcal"}});
    EXPECT_TRUE(log.contains("CSAMT site metadata may be corrupted. cannot updateCalibration"));
}
