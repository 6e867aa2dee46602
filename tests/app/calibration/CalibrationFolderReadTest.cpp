// Reading a calibration folder at once, before the background listing reports it: what a project
// that builds its sites right after opening relies on.
#include "CalTestSupport.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace caltest;

TEST(CalibrationFolderRead, EntersTheUnlistedFilesOnceAndTheListingAddsNoSecondRow) {
    orvtest::TempDir tmp{"orv-calread"};
    const QString folder = QString::fromStdString(tmp.subdir("_calibration_1"));
    Cal rx;
    rx.receiver = true;
    rx.serial = "10231";
    Cal sensor;
    sensor.serial = "2001";
    Cal early = sensor;
    early.serial = "2002";
    const QString rxPath = writeCal(folder, "rx.rxcal", rx);
    const QString sensorPath = writeCal(folder, "s.scal", sensor);
    const QString earlyPath = writeCal(folder, "early.scal", early);
    writeCal(folder, "notes.txt", sensor);

    CalibrationModel m(folder);
    m.insertCals({earlyPath}); // already entered: not entered again
    QSignalSpy added(&m, &CalibrationModel::calibrationsAdded);
    QSignalSpy rows(&m, &QAbstractItemModel::rowsInserted);
    m.readFolderNow();
    EXPECT_EQ(added.count(), 1);
    EXPECT_EQ(fileRows(m), 3);
    EXPECT_EQ(m.getDefaultRxCalPath(RECEIVER_KVR4M, 10231), rxPath);
    EXPECT_EQ(m.getDefaultSensorCalPath(RECEIVER_KVR4M, 2001), sensorPath);

    // Only the first call reads: later files come through the listing.
    const int rowsAfterRead = rows.count();
    writeCal(folder, "late.scal", early);
    m.readFolderNow();
    EXPECT_EQ(added.count(), 1);
    EXPECT_EQ(rows.count(), rowsAfterRead);

    EXPECT_TRUE(waitForFiles(m, 4));
    QTest::qWait(200);
    EXPECT_EQ(fileRows(m), 4) << "each file once";
}
