/*
 * Shared helpers for the calibration tests. Cal describes one file in a few fields; calBytes maps
 * it onto a calfix::UniversalFile and serialises it, and writeCal puts those bytes into a folder.
 * ratingByte and checksum read written files back, while fileRows and waitForFiles count the file
 * rows in a CalibrationModel's type → serial → file tree. CityList, BoxRecorder and TrayRecorder
 * replace process-wide state (the GeonamesCity singleton, the VtExceptionHandler presenter and the
 * TrayMessageHook handler) in their constructors and reset it in their destructors, so only one of
 * each should be alive at a time.
 */
#pragma once

#include "calibration/CalibrationModel.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "maps/GeonamesCity.h"
#include "plots/TrayMessageHook.h"
#include "support/CalFixtures.h"
#include "support/SyntheticBytes.h"
#include "support/TempDir.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace caltest {

// One calibration file as the tests describe it.
struct Cal {
    // Picks file type 6 or 5, and whether serial names the instrument or the sensor.
    bool receiver = false;
    int receiverType = 1; // 1 gives types 0/1, 2 the high-frequency types 4/5, 0 the KVR-4E family
    // For a sensor file this becomes the sensor serial, and the instrument serial is fixed at
    // "900".
    std::string serial = "100";
    uint8_t rating = 0;
    float latitude = 49.25f, longitude = -123.1f;
    std::string sensorType = "KCR-145";
    std::string customCode;
    // Used only for receiver files; every sensor file gets the single tag "X".
    std::vector<std::string> tags = {"E1", "H1", "H2"};
};

inline std::vector<uint8_t> calBytes(const Cal& c) {
    calfix::UniversalFile u;
    u.fileType = c.receiver ? 6 : 5;
    u.receiverType = static_cast<uint8_t>(c.receiverType);
    if (c.receiver) {
        u.instSerial = c.serial;
    } else {
        u.instSerial = "900";
        u.sensorSerial = c.serial;
        u.sensorType = c.sensorType;
    }
    u.rating = c.rating;
    u.latitude = c.latitude;
    u.longitude = c.longitude;
    u.customCode = c.customCode;
    const std::vector<std::string> tags = c.receiver ? c.tags : std::vector<std::string>{"X"};
    for (const std::string& t : tags) {
        calfix::Tag tag;
        tag.tag = t;
        // Every tag gets the same single response labelled "LBL" with three points, so the curves
        // differ only by tag name.
        tag.responses.push_back({"LBL", {{1000.0f, 1.0f, 0.1f}, {10.0f, 0.9f, 0.2f}, {0.1f, 0.5f, 0.3f}}});
        u.tags.push_back(tag);
    }
    u.fileVersion = 7;
    return calfix::universalBytes(u);
}

inline QString writeCal(const QString& folder, const QString& name, const Cal& c) {
    const QString path = QDir(folder).absoluteFilePath(name);
    orvtest::writeFileBytes(path.toStdString(), calBytes(c));
    return path;
}

inline int ratingByte(const QString& path) {
    // at() throws std::out_of_range when the file is shorter than 111 bytes.
    return orvtest::readFileBytes(path.toStdString()).at(110);
}

inline QByteArray checksum(const QString& path) {
    QFile f(path);
    // A file that cannot be opened gives an empty array, so two unreadable files compare as equal.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Waits until the model's tree holds n file rows (the mirror reports files in batches).
inline int fileRows(const CalibrationModel& m) {
    // Counts third-level rows only: for each type row, the file rows under each of its serial
    // rows.
    int n = 0;
    for (int t = 0; t < m.rowCount(); ++t) {
        const QModelIndex type = m.index(t, 0);
        for (int s = 0; s < m.rowCount(type); ++s)
            n += m.rowCount(m.index(s, 0, type));
    }
    return n;
}

inline bool waitForFiles(CalibrationModel& m, int n, int timeoutMs = 5000) {
    // The spy exists before the loop starts, so a batch reported while the loop runs wakes the
    // wait.
    QSignalSpy added(&m, &CalibrationModel::calibrationsAdded);
    QElapsedTimer t;
    t.start();
    // wait(200) returns on a signal or after 200 ms, so the count is checked at least that often;
    // a count that passes n never equals it again, and the loop then runs on until the timeout.
    while (fileRows(m) != n && t.elapsed() < timeoutMs)
        added.wait(200);
    return fileRows(m) == n;
}

// A city list of 19 tab-separated fields per line, loaded into the shared singleton.
struct CityList {
    orvtest::TempDir tmp{"orv-cities"};
    // Each tuple is name, latitude, longitude and time zone; each line holds id, the name twice,
    // an empty field, the position, fixed filler fields, the zone and a date.
    explicit CityList(const std::vector<std::tuple<std::string, double, double, std::string>>& cities) {
        std::string text;
        int id = 1;
        for (const auto& c : cities) {
            const std::string& name = std::get<0>(c);
            text += std::to_string(id++) + "\t" + name + "\t" + name + "\t\t" + std::to_string(std::get<1>(c)) + "\t" +
                    std::to_string(std::get<2>(c)) + "\tP\tPPL\tXX\t\t\t\t\t\t1000\t10\t10\t" + std::get<3>(c) +
                    "\t2020-01-01\n";
        }
        QFile f(QString::fromStdString(tmp.writeText("cities.txt", text)));
        // The list is cleared before loading so that cities from an earlier test are not kept; the
        // destructor clears it again.
        GeonamesCity::instance()->clear();
        GeonamesCity::instance()->loadGeonamesCityFile(f);
    }
    ~CityList() { GeonamesCity::instance()->clear(); }
};

// Answers every box of the model and keeps what it showed.
struct BoxRecorder : MessageBoxPresenter {
    struct Shown {
        QMessageBox::Icon icon;
        QString title, text, details;
        QStringList buttons;
    };
    QList<Shown> shown;
    // By default every box is answered with Ok; a test sets this to press another button.
    std::function<int(const QMessageBox&)> answer = [](const QMessageBox&) { return int(QMessageBox::Ok); };

    // The presenter is global: a second recorder would replace this one, and either destructor
    // removes both.
    BoxRecorder() { VtExceptionHandler::setPresenter(this); }
    ~BoxRecorder() override { VtExceptionHandler::setPresenter(nullptr); }
    int execBox(QMessageBox& box) override {
        // The buttons start empty and are filled below.
        Shown s{box.icon(), box.windowTitle(), box.text(), box.detailedText(), {}};
        for (QAbstractButton* b : box.buttons())
            if (box.buttonRole(b) != QMessageBox::ActionRole) // the details toggle
                s.buttons << b->text();
        shown << s;
        // The answer is returned as the box's result, as exec() would return it.
        return answer(box);
    }
};

struct TrayRecorder {
    QStringList messages;
    TrayRecorder() {
        // The handler captures this, so messages are collected in this object until the destructor
        // removes the handler.
        TrayMessageHook::setHandler([this](const QString& t, const QString& m) { messages << t + ": " + m; });
    }
    ~TrayRecorder() { TrayMessageHook::setHandler(nullptr); }
};

} // namespace caltest
