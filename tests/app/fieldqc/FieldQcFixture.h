#pragma once

#include "calibration/SensorModel.h"
#include "calibration/SensorProxyModel.h"
#include "common/RecordingDataCol.h"
#include "recordings/RecordingLoader.h"
#include "recordings/RecordingModel.h"
#include "recordings/RecordingProxyModel.h"

#include "support/ModalDriver.h"
#include "support/SyntheticKinds.h"
#include "support/TempDir.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace fieldqctest {

inline QString qs(const std::string& s) { return QString::fromStdString(s); }

// Recording folders written by the test and loaded through the recording loader into a real
// model and proxy.
class RecordingFixture : public ::testing::Test {
protected:
    enum Kind { MT, CSAMT, JEX, TDEM };

    void SetUp() override { proxy.setSourceModel(&model); }

    orvtest::SyntheticRecording& recording(const std::string& station, Kind kind = MT) {
        recs.emplace_back(tmp.path());
        orvtest::SyntheticRecording& r = recs.back();
        r.folderNameOverride = "rec_" + station;
        r.stationName = station;
        r.start = 1600000000u + 7200u * static_cast<uint32_t>(recs.size()); // a unique ID each
        r.recmetaFileName = "orvanta_recmeta.json";
        r.recmetaExtra["orvanta_version"] = "v2.56.1.3";
        r.writeRaw = false;
        r.writeDecimated = false;
        switch (kind) {
        case MT: r.addStandardMTChannels(); break;
        case CSAMT:
            r.addStandardMTChannels();
            orvtest::makeCsamt(r);
            break;
        case TDEM:
            r.addStandardMTChannels();
            orvtest::makeTdem(r);
            break;
        case JEX: orvtest::makeJex(r); break;
        }
        return r;
    }

    // Writes and loads the recordings; returns the folder of the last.
    QString load(orvtest::SyntheticRecording& r) {
        r.write();
        const QString path = qs(r.folderPath());
        RecordingDataItem* item = RecordingLoader::populateRecItem(path);
        EXPECT_NE(item, nullptr) << path.toStdString();
        model.insertRecs({item});
        return path;
    }

    static QJsonObject savedCopy(const QString& folder) {
        QFile f(folder + "/orvanta_recmeta.json");
        f.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    // The proxy row of the recording written as `station` (its folder), whatever it is called now.
    QModelIndex proxyRow(const QString& station) const {
        for (int r = 0; r < proxy.rowCount(); ++r)
            if (proxy.index(r, RecordingDataCol::FilePath).data().toString().endsWith("/rec_" + station))
                return proxy.index(r, 0);
        return {};
    }
    // The proxy row whose station name is `station`.
    QModelIndex namedRow(const QString& station) const {
        for (int r = 0; r < proxy.rowCount(); ++r)
            if (proxy.index(r, RecordingDataCol::StationName).data().toString() == station)
                return proxy.index(r, 0);
        return {};
    }

    orvtest::TempDir tmp{"orv_fieldqc"};
    std::deque<orvtest::SyntheticRecording> recs;
    SensorModel sensors;
    SensorProxyModel sensorProxy{&sensors};
    RecordingModel model;
    RecordingProxyModel proxy;
};

// The widget of that object name under o (a test failure when there is none).
template <typename T> T* W(QObject& o, const char* name) {
    T* w = o.findChild<T*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Under Xvfb with ORV_FIELDQC_SHOTS=<folder> a test leaves a picture of a window there.
inline void shoot(QWidget& w, const QString& name) {
    const QString folder = qEnvironmentVariable("ORV_FIELDQC_SHOTS");
    if (folder.isEmpty())
        return;
    w.show();
    for (int i = 0; i < 30; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    w.grab().save(folder + "/" + name + ".png");
}

inline ModalDriver::Match boxTitled(const QString& title) {
    return [title](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        return box && box->windowTitle() == title;
    };
}

inline ModalDriver::Action pressButton(const QString& text) {
    return [text](QWidget* w) {
        for (QAbstractButton* b : static_cast<QMessageBox*>(w)->buttons())
            if (b->text() == text) {
                b->click();
                return;
            }
        ADD_FAILURE() << "no button " << text.toStdString();
        static_cast<QMessageBox*>(w)->reject();
    };
}

} // namespace fieldqctest
