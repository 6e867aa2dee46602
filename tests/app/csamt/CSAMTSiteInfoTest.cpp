// The metadata viewer of a CSAMT site, filled from a site over a synthetic survey and driven
// offscreen; its View buttons open their viewers modally.
#include "CsamtSiteFixtures.h"

#include "calibration/DialogCalibration.h"
#include "csamt/CSAMTSiteInfo.h"
#include "projectsettings/GridManager.h"
#include "receiverconfig/DialogFreqSchedule.h"
#include "receiverconfig/txScheduleHeader_t.h"
#include "receiverconfig/txScheduleRecord_t.h"
#include "sites/ViewCalButton.h"
#include "support/ModalDriver.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <limits>

using namespace csamttest;

namespace {

// Two recordings in one project: rec (10128) records E1 and H1, and other (20477) records H2.
// Sites are built either from rec alone or with H borrowed from other.
struct InfoSurvey {
    Project project;
    Recording rec{project.dir.path(), 10128, kStart, 3600};
    Recording other{project.dir.path(), 20477, kStart, 3600};

    InfoSurvey() {
        QDir(project.path()).mkpath("_calibration_1");
        // Serial 123 must match this file in the calibration-button test.
        touch("_calibration_1/X123_H.scal");
        rec.addChannel(0, "E1");
        rec.addChannel(1, "H1");
        other.addChannel(0, "H2");
        rec.write();
        other.write();
        other.rec.set(21, 255);
        other.rec.set(23, QStringLiteral("9.9.9"));
        rec.rec.set(6, QStringLiteral("North block"));
        rec.rec.set(7, QStringLiteral("Field Co"));
        rec.rec.set(8, QStringLiteral("A. Surveyor"));
        rec.rec.set(9, QStringLiteral("windy afternoon"));
        rec.rec.set(33, QVariant::fromValue(QGeoCoordinate(45.25, -75.5, 120.5)), Qt::UserRole);
        rec.rec.set(83, 12.5);
        rec.rec.set(82, -13.25);
        rec.rec.set(79, 250);
        rec.rec.set(91, 60);
        rec.row(0).set(43, QStringLiteral("L1_S3"));
        rec.row(0).set(45, 25);
        rec.row(1).set(5, QStringLiteral("KCR-40H"));
    }
    // Creates an empty file. A failed open ends only this helper, through the assertion.
    void touch(const QString& relative) {
        QFile f(project.path() + "/" + relative);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The header's count is set apart from the records, so a test can tell which of the two the
    // dialog shows.
    void schedule(std::vector<float> freqs, int headerCount) {
        txScheduleHeader_t header;
        header.recordCount = uint8_t(headerCount);
        std::vector<txScheduleRecord_t> records;
        for (float f : freqs) {
            txScheduleRecord_t r;
            r.frequency = f;
            records.push_back(r);
        }
        rec.rec.set(62, QVariant::fromValue(header));
        rec.rec.set(63, QVariant::fromValue(records));
    }
    // Borrowed sites take H from other's H2, local ones from rec's H1. The same receiver
    // calibration name goes to both components, empty by default.
    QSharedPointer<CSAMTProcessSite> site(bool borrowed, const QString& rxcal = QString()) {
        ProcmetaHandler meta = borrowed ? csamtMetadata(rec, rec.row(0), other, other.row(0))
                                        : csamtMetadata(rec, rec.row(0), rec, rec.row(1));
        meta.setRxCal(CsamtE, rxcal);
        meta.setRxCal(CsamtH, rxcal);
        return QSharedPointer<CSAMTProcessSite>::create(project.sitePath(), meta);
    }
};

// A missing label gives "<no name>" text, so the comparison fails with a readable message instead
// of crashing.
QString text(QWidget& dialog, const char* name) {
    auto* label = dialog.findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("<no %1>").arg(name);
}

} // namespace

TEST(CSAMTSiteInfoTest, LocalAndBorrowedMagneticSources) {
    InfoSurvey survey;
    // Four frequencies against a header count of 5: the count shown must come from the header.
    survey.schedule({1, 2, 4, 8}, 5);
    GridData grid;
    grid.id = "{grid-1}";
    grid.name = "Block A";
    grid.lat = -12.5;
    grid.lon = 130.25;
    GridManager::getInstance(survey.project.path())->save({grid});
    // Points rec at the saved grid, so the dialog shows its name and coordinates.
    survey.rec.rec.set(87, grid.id);

    for (bool borrowed : {false, true}) {
        SCOPED_TRACE(borrowed ? "borrowed" : "local");
        CSAMTSiteInfo dialog(survey.site(borrowed));
        EXPECT_EQ(dialog.windowTitle(), "Metadata Viewer: L1_S3");
        EXPECT_EQ(dialog.findChild<QGroupBox*>("magGroupBox")->title(),
                  borrowed ? "Magnetic Component (Borrowed)" : "Magnetic Component (Local)");
        EXPECT_EQ(text(dialog, "elecRxID"), "10128");
        EXPECT_EQ(text(dialog, "magRxID"), borrowed ? "20477" : "10128");
        // Type 255 set on other shows as "Unknown (255)"; a local source shows the same type as
        // the electric receiver.
        EXPECT_EQ(text(dialog, "magRxType"), borrowed ? "Unknown (255)" : text(dialog, "elecRxType"));
        EXPECT_EQ(text(dialog, "magRxFirmware"), borrowed ? "9.9.9" : "2.7.1");
        EXPECT_EQ(text(dialog, "magChannel"), borrowed ? "H2" : "H1");
        EXPECT_EQ(text(dialog, "rxLongitude"), QString("75.500") + QChar(0x00B0) + "W");
        EXPECT_EQ(text(dialog, "rxAltitude"), "120.5 m");
        EXPECT_EQ(text(dialog, "azimuth"), QString("12.5") + QChar(0x00B0));
        EXPECT_EQ(text(dialog, "grid"), "Block A");
        EXPECT_EQ(text(dialog, "gridLong"), QString("130.250") + QChar(0x00B0) + "E");
        EXPECT_EQ(text(dialog, "numOfFreq"), "5") << "from the header, beside 4 records";
        EXPECT_EQ(text(dialog, "minFreq"), "1 Hz");
        EXPECT_EQ(text(dialog, "maxFreq"), "8 Hz");
        // Each frequency is double the one before it: 1, 2, 4, 8 gives 2.
        EXPECT_EQ(text(dialog, "density"), "2");
        EXPECT_EQ(text(dialog, "dipoleLength"), "50 m");
        EXPECT_EQ(text(dialog, "recordingLayout"), "CSAMT Scalar");
        EXPECT_EQ(text(dialog, "startTime"), "2020-09-13 12:26:40 (GPS)");
        EXPECT_TRUE(dialog.findChild<QTextEdit*>("recordingNotes")->isReadOnly());
        EXPECT_TRUE(dialog.findChild<QLabel*>("siteStatus")->autoFillBackground());
    }
    // Runs only when the variable is set, saving an image of the dialog to the path it names.
    if (qEnvironmentVariableIsSet("ORV_CSAMT_SHOT")) {
        CSAMTSiteInfo dialog(survey.site(true, "rx.rxcal"));
        dialog.show();
        QCoreApplication::processEvents();
        dialog.grab().save(qEnvironmentVariable("ORV_CSAMT_SHOT"));
    }
}

// Every case fits the smallest ratio of each frequency to the one before it, starting from the
// largest double. {1, 1.5, 2} gives 1.5 and 1.333, so 1.333. With {0, 4, 8}, 4/0 is infinite, so
// 8/4 = 2 wins. One frequency or none leaves 1.79769e+308.
TEST(CSAMTSiteInfoTest, ScheduleFiguresAndEmptySchedules) {
    const struct {
        QList<double> freqs;
        QString density;
    } cases[] = {{{1, 2, 4, 8}, "2"},
                 {{1, 1.5, 2}, "1.33333"},
                 {{5}, "1.79769e+308"},
                 {{}, "1.79769e+308"},
                 {{8, 4, 2}, "0.5"},
                 {{0, 4, 8}, "2"}};
    for (const auto& c : cases)
        EXPECT_EQ(QString::number(CSAMTSiteInfo::calculateFreqDensity(c.freqs), 'g', 6), c.density) << c.freqs.size();

    InfoSurvey survey;
    CSAMTSiteInfo dialog(survey.site(false));
    // Without a schedule the count is 0 and the limits are blank.
    EXPECT_EQ(text(dialog, "numOfFreq"), "0");
    EXPECT_EQ(text(dialog, "minFreq"), "");
    EXPECT_EQ(text(dialog, "maxFreq"), "");
    EXPECT_EQ(text(dialog, "density"), "1.79769e+308");

    survey.schedule({4, 16}, 2);
    CSAMTSiteInfo withSchedule(survey.site(false));
    ModalDriver driver;
    driver.then([](QWidget* w) { return qobject_cast<DialogFreqSchedule*>(w) != nullptr; },
                [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    // The button opens the schedule dialog modally; the driver rejects it so that click() returns.
    withSchedule.findChild<QPushButton*>("freqScheduleBtn")->click();
    EXPECT_TRUE(driver.done());
}

// Serial 123 matches X123_H.scal. Serial 12 is only part of 123 and finds nothing, and serial 0
// finds nothing despite a file named 0_generic.scal.
TEST(CSAMTSiteInfoTest, CalibrationButtonsNeedAWholeSerialOrAnInstrument) {
    const struct {
        int serial;
        bool enabled;
        const char* tip;
    } sensors[] = {{123, true, "Matching calibration found"},
                   {12, false, "No matching calibration found"},
                   {0, false, "No matching calibration found"}};
    for (const auto& c : sensors) {
        SCOPED_TRACE(c.serial);
        InfoSurvey survey;
        survey.touch("_calibration_1/0_generic.scal");
        // Sets the serial on row 1, the H1 channel of local sites.
        survey.rec.row(1).set(10, c.serial);
        CSAMTSiteInfo dialog(survey.site(false));
        auto* button = dialog.findChild<ViewCalButton*>("magSensorCalBtn");
        EXPECT_EQ(button->isEnabled(), c.enabled);
        EXPECT_EQ(button->toolTip(), c.tip);
        EXPECT_EQ(button->serial(), c.serial);
        EXPECT_EQ(text(dialog, "serial"), QString::number(c.serial));
        // Only an enabled button is clicked; it opens the calibration dialog modally, and the
        // driver rejects it.
        if (c.enabled) {
            ModalDriver driver;
            driver.then([](QWidget* w) { return qobject_cast<DialogCalibration*>(w) != nullptr; },
                        [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
            button->click();
            EXPECT_TRUE(driver.done());
        }
    }
    // The serial must stand as a whole number in the name: 123 inside A1234 does not count, and
    // neither does 1123 or 1231.
    EXPECT_EQ(CSAMTSiteInfo::findSensorCalFile({"A1234.scal", "X123_H.scal"}, 123), "X123_H.scal");
    EXPECT_EQ(CSAMTSiteInfo::findSensorCalFile({"1123.scal", "1231.scal"}, 123), "");

    InfoSurvey survey;
    survey.rec.rec.set(22, QStringLiteral("0"));
    // With "0" set on rec, the receiver button stays disabled even though a file name is given.
    // Its tooltip depends only on whether a name is set, as the unnamed site shows.
    CSAMTSiteInfo named(survey.site(false, "rx.rxcal"));
    auto* rxButton = named.findChild<ViewCalButton*>("elecRxCalBtn");
    EXPECT_FALSE(rxButton->isEnabled()) << "instrument id 0";
    EXPECT_EQ(rxButton->toolTip(), "Matching calibration found");
    CSAMTSiteInfo unnamed(survey.site(false));
    EXPECT_EQ(unnamed.findChild<ViewCalButton*>("magRxCalBtn")->toolTip(), "No matching calibration found");
    EXPECT_EQ(CSAMTSiteInfo::receiverTypeName(255), "Unknown (255)");
}
