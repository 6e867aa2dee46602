// The metadata viewer: every field from a site built here, the rows that hide and show, and the
// calibration buttons over the site folder's own calibration files.
#include "sites/ProcessSiteInfo.h"

#include "FakeRecordingRow.h"

#include "calibration/CalibrationModel.h"
#include "calibration/DialogCalibration.h"
#include "calibration/RxCalibrationTab.h"
#include "common/RecordingDataCol.h"
#include "common/VeltropUtil.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "sites/ProcessSite.h"
#include "sites/RecordingComponentTabHandler.h"
#include "support/CalFixtures.h"
#include "support/ModalDriver.h"
#include "support/SyntheticBytes.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {
// The viewer must show this UUID as the unique ID, and the site folder is named after it.
const QString uuid = "{5c1e0000-0000-4000-8000-000000000001}";

// Sets the protected site type and frequency range directly, so a test picks what the viewer shows
// without deriving the range from sensors.
class ShownSite : public ProcessSite {
public:
    ShownSite(const QString& folder, const ProcmetaHandler& h, PSiteType type, double low, double high)
        : ProcessSite(folder, h) {
        siteType = type;
        minFrequency = low;
        maxFrequency = high;
    }
};

// What a test varies; the rest of the site is fixed.
struct Variant {
    PSiteType type = PSITE_MT;
    bool hashValid = true;
    bool robust = true;
    HzType hz = HZ_PRIMARY_STATION;
    bool exHxSameRecording = true;
    QString version = "3.2.1";
    QDateTime processed = QDateTime(QDate(2026, 3, 4), QTime(22, 30, 0), Qt::UTC);
    // Time-zone mode: 1 shows the processing time in the site's local time, and 2 shows it in UTC,
    // as the cases below expect.
    int localTime = 1;
    // Shown as "low to high Hz", for example "0.00005 to 10000 Hz".
    double low = 0.00005;
    double high = 10000;
};

// Returned as a raw pointer and stored once per distinct recording ID in recordingItems.
// Instrument ID "1234" matches the serial of the receiver calibration file in the calibration
// test.
FakeRecordingRow* recording(const QString& id) {
    auto* r = new FakeRecordingRow;
    r->set(RecordingDataCol::UniqueID, id);
    r->set(RecordingDataCol::SurveyName, "North Ridge");
    r->set(RecordingDataCol::CompanyName, "Field Crew Ltd");
    r->set(RecordingDataCol::InstrumentID, "1234");
    return r;
}

// Builds the metadata the loader would produce: four channels, their recording IDs and one
// recording row per ID. Only the Variant fields change between tests.
QSharedPointer<ProcessSite> makeSite(const QString& folder, const Variant& v) {
    ProcmetaHandler h;
    ProcmetaData& d = h.getData();
    d.loadFailed = false;
    d.uuid = uuid;
    d.processedSiteName = "Site 12";
    d.notes = "line one\nline two";
    d.status = "rejected";
    d.hashValid = v.hashValid;
    d.programVersion = v.version;
    d.combFilterText = "60 Hz";
    d.processType = 0;
    d.hzType = v.hz;
    d.referenceText = "Magnetic";
    d.hasRemote = true;
    d.processDateTime = v.processed;
    d.localTime = v.localTime;
    // -7 h, so with local-time mode 1 a processing time of 22:30 UTC shows as 15:30.
    d.timeZoneOffset = -7 * 3600;
    d.processStart = QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0), Qt::UTC);
    // Stop is one day, 2 h 30 min and 15 s after start. That gives the 26*3600 + 30*60 + 15
    // seconds in the expected duration.
    d.processStop = QDateTime(QDate(2026, 3, 2), QTime(12, 30, 15), Qt::UTC);
    d.robustEnabled = v.robust;
    d.robustThreshold = 0.85f;
    d.robustMaxRejectionRatio = 0.5f;
    d.robustTypeId = 0;
    // When E and H come from different recordings, Hx and Hy use "R2".
    const QString magneticRecording = v.exHxSameRecording ? "R1" : "R2";
    const QList<QPair<ProcessingComponents, QString>> components{
        {Ex, "R1"}, {Ey, "R1"}, {Hx, magneticRecording}, {Hy, magneticRecording}};
    for (const auto& c : components) {
        ChannelProcessInfo info;
        info.channelInfo.tag = c.first == Ex ? "Ex" : c.first == Ey ? "Ey" : c.first == Hx ? "Hx" : "Hy";
        info.channelInfo.channelType = c.first == Ex || c.first == Ey ? CHANNEL_TYPE_ELECTRIC : CHANNEL_TYPE_MAGNETIC;
        info.recordingId = c.second;
        d.channels.insert(c.first, info);
        d.recordingIds.insert(c.first, c.second);
        if (!d.recordingItems.contains(c.second))
            d.recordingItems.insert(c.second, recording(c.second));
    }
    // The site takes the folder, so files put in the SiteFolder path are what the viewer finds.
    return QSharedPointer<ShownSite>::create(folder, h, v.type, v.low, v.high);
}

// Only the upper part: the component tabs have labels of the same names.
QString text(const QWidget& w, const char* name) {
    return w.findChild<QWidget*>("splitter_2")->findChild<QLabel*>(name)->text();
}

// Records each warning as "title|text" instead of showing a box. It is installed through
// VtExceptionHandler::setPresenter.
class BoxRecorder : public MessageBoxPresenter {
public:
    void showWarning(QWidget*, const QString& title, const QString& text) override { boxes << title + "|" + text; }
    QStringList boxes;
};

// A temporary project-like tree with the site folder "_process_sites/<uuid>" in it, where
// calibration files can be placed.
struct SiteFolder {
    orvtest::TempDir dir{"orv-siteinfo"};
    QString path = QString::fromStdString(dir.subdir("_process_sites/" + uuid.toStdString()));
};
} // namespace

TEST(ProcessSiteInfoTest, ShowsEveryFieldOfTheSite) {
    SiteFolder folder;
    const auto site = makeSite(folder.path, Variant{});
    ProcessSiteInfo info(site);

    EXPECT_EQ(info.windowTitle(), "Metadata Viewer: Site 12");
    // A valid metadata hash keeps the whole file-status row hidden.
    EXPECT_TRUE(info.findChild<QLabel*>("fileStatusLbl")->isHidden());
    EXPECT_TRUE(info.findChild<QLabel*>("fileStatusIcon")->isHidden());
    EXPECT_TRUE(info.findChild<QLabel*>("fileStatusText")->isHidden());
    const QList<QPair<const char*, QString>> expected{
        {"uniqueID", uuid},
        {"procSiteName", "Site 12"},
        {"surveyName", "North Ridge"},
        {"compName", "Field Crew Ltd"},
        {"pwrGrid", "60 Hz"},
        {"procType", VeltropUtil::getProcessTypeStringFromType(ProcessType(0))},
        {"procVer", "3.2.1"},
        {"procStatus", VeltropUtil::statusData(Qt::DisplayRole, ITEM_REJECTED).toString()},
        {"tipperSrc", "From Local Magnetics"},
        {"refType", "Magnetic"},
        {"refLoc", "Remote"},
        // Local time of the site (UTC-7) because the time-zone mode is 1.
        {"procDate", "Wed Mar 04 2026 15:30:00"},
        {"startTime", "Sun Mar 01 2026 10:00:00 (GPS)"},
        {"stopTime", "Mon Mar 02 2026 12:30:15 (GPS)"},
        {"duration", VeltropUtil::getDurationStr(26 * 3600 + 30 * 60 + 15, false)},
        {"freqRange", "0.00005 to 10000 Hz"},
        {"robustEnabled", "Yes"},
        {"robustQuality", "0.85"},
        {"robustRejectionRatio", "0.5"},
        {"robustAlgorithm", VeltropUtil::getRobustAlgorithmNameFromType(RobustAlgorithm(0))},
    };
    for (const auto& e : expected)
        EXPECT_EQ(text(info, e.first), e.second) << e.first;
    EXPECT_TRUE(info.findChild<QLabel*>("procVer")->isEnabled());
    EXPECT_FALSE(info.findChild<QGroupBox*>("robustGroupBox")->isHidden());
    EXPECT_EQ(info.findChild<QTextEdit*>("procNotes")->toPlainText(), "line one\nline two");

    auto* status = info.findChild<QLabel*>("procStatus");
    EXPECT_TRUE(status->autoFillBackground());
    EXPECT_EQ(status->palette().color(QPalette::Inactive, status->backgroundRole()),
              VeltropUtil::statusData(Qt::BackgroundRole, ITEM_REJECTED).value<QColor>());
    EXPECT_EQ(info.findChild<RecordingComponentTabHandler*>("recordingComponentTabWidget")->count(), 3);

    // Screenshots are taken only when the environment variable names a directory; otherwise the
    // dialog is never shown.
    const QString shots = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        info.show();
        QCoreApplication::processEvents();
        info.grab().save(QDir(shots).filePath("metadata_viewer.png"));
    }
}

TEST(ProcessSiteInfoTest, RowsThatDependOnTheSite) {
    struct Case {
        const char* what;
        Variant v;
        const char* label;
        QString shown;
    };
    Variant changedFile;
    changedFile.hashValid = false;
    Variant noHz;
    noHz.hz = HZ_NONE;
    Variant pnt;
    pnt.type = PSITE_PNT;
    Variant twoRecordings;
    twoRecordings.exHxSameRecording = false;
    Variant noVersion;
    noVersion.version.clear();
    Variant noDate;
    noDate.processed = QDateTime();
    Variant utcMode;
    utcMode.localTime = 2;
    Variant tenHz;
    tenHz.low = 10;
    tenHz.high = 1234567;
    // Each case changes one Variant field and checks one label. Separate E and H recordings, or a
    // PNT site, show the primary-station Hz source instead of "From Local Magnetics". 1234567
    // prints with six significant digits as 1.23457e+06.
    const std::vector<Case> cases{
        {"changed file", changedFile, "fileStatusText", "Unsupported modifications detected in metadata file."},
        {"no Hz", noHz, "tipperSrc", VeltropUtil::getHzSourceType(HZ_NONE)},
        {"PNT site", pnt, "tipperSrc", VeltropUtil::getHzSourceType(HZ_PRIMARY_STATION)},
        {"E and H apart", twoRecordings, "tipperSrc", VeltropUtil::getHzSourceType(HZ_PRIMARY_STATION)},
        {"no version", noVersion, "procVer", "Not Available"},
        {"no process date", noDate, "procDate", "Not available"},
        {"UTC mode", utcMode, "procDate", "Wed Mar 04 2026 22:30:00"},
        {"ten hertz", tenHz, "freqRange", "10 to 1.23457e+06 Hz"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh folder.
        SiteFolder folder;
        ProcessSiteInfo info(makeSite(folder.path, c.v));
        EXPECT_EQ(text(info, c.label), c.shown) << c.what;
    }

    // One folder for all three blocks: these sites write nothing there.
    SiteFolder folder;
    {
        ProcessSiteInfo info(makeSite(folder.path, changedFile));
        auto* icon = info.findChild<QLabel*>("fileStatusIcon");
        EXPECT_FALSE(icon->isHidden());
        EXPECT_FALSE(icon->pixmap(Qt::ReturnByValue).isNull());
        EXPECT_FALSE(info.findChild<QLabel*>("fileStatusLbl")->isHidden());
    }
    {
        ProcessSiteInfo info(makeSite(folder.path, noVersion));
        EXPECT_FALSE(info.findChild<QLabel*>("procVer")->isEnabled());
    }
    {
        Variant noRobust;
        noRobust.robust = false;
        ProcessSiteInfo info(makeSite(folder.path, noRobust));
        EXPECT_TRUE(info.findChild<QGroupBox*>("robustGroupBox")->isHidden());
    }
}

TEST(ProcessSiteInfoTest, CalibrationButtonsOpenTheSiteFolderFiles) {
    SiteFolder folder;
    calfix::UniversalFile receiver;
    // One tag with three response rows. The instrument serial "1234" matches the InstrumentID of
    // the recording rows.
    receiver.fileType = 6;
    receiver.instSerial = "1234";
    calfix::Tag e1;
    e1.tag = "E1";
    e1.responses.push_back({"LBL", {{1000.0f, 1.0f, 0.1f}, {10.0f, 0.9f, 0.2f}, {0.1f, 0.5f, 0.3f}}});
    receiver.tags.push_back(e1);
    // Written into the site folder, where the calibration model looks for files.
    orvtest::writeFileBytes(folder.path.toStdString() + "/rx.rxcal", calfix::universalBytes(receiver));

    const auto site = makeSite(folder.path, Variant{});
    ProcessSiteInfo info(site);
    ASSERT_NE(info.calibrationModel(), nullptr);
    QElapsedTimer clock;
    clock.start();
    // The model finds the file outside this call, so events are pumped for up to 5 s until the
    // default receiver path for serial 1234 is known.
    while (info.calibrationModel()->getDefaultCalPath(UNIVERSAL_CAL_RX, 1234).isEmpty() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_FALSE(info.calibrationModel()->getDefaultCalPath(UNIVERSAL_CAL_RX, 1234).isEmpty());

    BoxRecorder boxes;
    // Warnings are captured in the recorder from here until the presenter is reset to null below.
    VtExceptionHandler::setPresenter(&boxes);
    bool viewerSeen = false;
    bool starsEnabled = false;
    {
        ModalDriver driver;
        // When the calibration viewer opens modally, the action checks that its receiver tab has a
        // file loaded and that no rating-star widget is enabled. It then rejects the dialog so the
        // modal loop returns.
        driver.then([](QWidget* w) { return qobject_cast<DialogCalibration*>(w) != nullptr; },
                    [&viewerSeen, &starsEnabled](QWidget* w) {
                        auto* viewer = static_cast<DialogCalibration*>(w);
                        viewerSeen = viewer->receiverTab() && viewer->receiverTab()->currentFile();
                        // Viewing only: the rating stars of the file are off.
                        for (QWidget* stars : viewer->findChildren<QWidget*>())
                            if (stars->inherits("CalibrationStarWidget"))
                                starsEnabled = starsEnabled || stars->isEnabled();
                        viewer->reject();
                    });
        // As the tab's "Rx Cal:" button asks.
        emit info.findChild<RecordingComponentTabHandler*>("recordingComponentTabWidget")
            ->viewCalibrationRequest(1234, UNIVERSAL_CAL_RX);
        // The driver must have handled the dialog.
        EXPECT_TRUE(driver.done());
    }
    EXPECT_TRUE(viewerSeen);
    EXPECT_FALSE(starsEnabled);
    // Opening a file that exists raises no warning.
    EXPECT_TRUE(boxes.boxes.isEmpty());

    // An unknown serial and an unknown calibration type each give exactly one "not found" warning.
    info.viewCalibration(999, UNIVERSAL_CAL_RX);
    info.viewCalibration(1234, UNIVERSAL_CAL_UNKNOWN);
    VtExceptionHandler::setPresenter(nullptr);
    const QString notFound = "Calibration file not found|The requested calibration file could not be found.";
    EXPECT_EQ(boxes.boxes, (QStringList{notFound, notFound}));
}
