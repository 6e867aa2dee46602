// Which calibration file the field evaluation takes for a receiver or a sensor: found in the
// recording's folder, the folder holding it or a folder beside it, by kind and serial number, the
// marked default before the first found.
#include "fieldqc/FieldCalibrationFinder.h"

#include "support/CalFixtures.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

class FieldCalibrationFinderTest : public ::testing::Test {
protected:
    // A receiver's file (kind 6) or a sensor's (kind 5) of that serial, written at `relative`.
    QString write(const std::string& relative, const std::string& serial, bool sensor, uint8_t rating = 0) {
        calfix::UniversalFile file;
        file.rating = rating;
        calfix::Tag tag;
        if (sensor) {
            file.fileType = 5;
            file.sensorSerial = serial;
            file.sensorType = "KCR-140";
            tag.tag = "w";
        } else {
            file.instSerial = serial;
            tag.tag = "H1";
        }
        tag.responses.push_back({"R", {{1.0f, 1.0f, 0.0f}, {10.0f, 1.0f, 0.0f}}});
        file.tags.push_back(tag);
        const std::string path = dir.file(relative);
        QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
        orvtest::writeFileBytes(path, calfix::universalBytes(file));
        return QFileInfo(QString::fromStdString(path)).absoluteFilePath();
    }
    QString recording() const { return QString::fromStdString(dir.subdir("card/CS01")); }

    orvtest::TempDir dir{"orv_fieldcal"};
    const ReceiverTypes receiver = findReceiverType("ZMK03");
};

TEST_F(FieldCalibrationFinderTest, FindsByKindAndSerialInAndBesideTheRecording) {
    const QString beside = write("card/calibration/10131.rxcal", "10131", false);
    const QString coil = write("card/calibration/5401.scal", "5401", true);
    const QString held = write("card/77.rxcal", "77", false);
    write("card/calibration/other.rxcal", "10132", false);
    write("elsewhere/9.rxcal", "9", false); // not beside the recording's folder
    const FieldCalibrationFinder finder(recording());
    EXPECT_EQ(finder.receiverCalPath(receiver, 10131), beside);
    EXPECT_EQ(finder.sensorCalPath(receiver, 5401), coil);
    EXPECT_EQ(finder.receiverCalPath(receiver, 77), held);
    EXPECT_TRUE(finder.sensorCalPath(receiver, 10131).isEmpty()) << "a receiver's file is no sensor's";
    EXPECT_TRUE(finder.receiverCalPath(receiver, 5401).isEmpty()) << "a sensor's file is no receiver's";
    EXPECT_TRUE(finder.receiverCalPath(receiver, 9).isEmpty());
}

TEST_F(FieldCalibrationFinderTest, TheRecordingsOwnFileComesFirstAndAMarkedDefaultBeforeAll) {
    write("card/calibration/a.rxcal", "10131", false);
    const QString own = write("card/CS01/10131.rxcal", "10131", false);
    EXPECT_EQ(FieldCalibrationFinder(recording()).receiverCalPath(receiver, 10131), own);

    const QString marked = write("card/calibration/b.rxcal", "10131", false, 127);
    EXPECT_EQ(FieldCalibrationFinder(recording()).receiverCalPath(receiver, 10131), marked);
}

} // namespace
