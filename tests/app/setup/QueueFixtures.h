#pragma once

// A project folder with one small decimated MT recording over a 100 ohm m half-space (150 Hz and
// 30 Hz continuous data, E = Z H without noise) and calibration files with a flat unit response,
// and the set-up that processes it: seconds of work through the real task, layer and engine.

#include "common/ProcParams.h"
#include "support/CalFixtures.h"
#include "support/SyntheticBytes.h"
#include "support/SyntheticScheme.h"
#include "support/TempDir.h"
#include "vtlib/engine/MtSynth.h"

#include <QDir>
#include <QString>
#include <memory>

namespace queuetest {

inline std::vector<calfix::Point> flatUnit() {
    std::vector<calfix::Point> points;
    for (double f : {1e-5, 1e-3, 0.1, 1.0, 10.0, 100.0, 1e3, 1e4, 2e4})
        points.push_back({float(f), 1.0f, 0.0f});
    return points;
}

struct HalfSpaceProject {
    static constexpr uint32_t kSeconds = 241;

    explicit HalfSpaceProject(bool writeRecording = true) : dir("queue") {
        projectPath = QString::fromStdString(dir.path()) + "/project";
        QDir().mkpath(projectPath);
        QDir().mkpath(QString::fromStdString(dir.path()) + "/cal");
        rxCal = QString::fromStdString(dir.path()) + "/cal/10128.rxcal";
        sensorCal = QString::fromStdString(dir.path()) + "/cal/coil.scal";
        calfix::UniversalFile rx;
        rx.instSerial = "10128";
        for (const char* tag : {"E1", "E2", "H1", "H2", "H3"}) {
            calfix::Tag t;
            t.tag = tag;
            for (int k = 0; k < 4; ++k)
                t.responses.push_back({"LPF", flatUnit()});
            rx.tags.push_back(t);
        }
        orvtest::writeFileBytes(rxCal.toStdString(), calfix::universalBytes(rx));
        calfix::UniversalFile sensor;
        sensor.fileType = 5;
        sensor.sensorSerial = "4711";
        calfix::Tag w;
        w.tag = "w";
        w.responses.push_back({"W", flatUnit()});
        sensor.tags.push_back(w);
        orvtest::writeFileBytes(sensorCal.toStdString(), calfix::universalBytes(sensor));

        recording = std::make_unique<mtsynth::Recording>(dir.path());
        if (!writeRecording) {
            // The channels' names only, for set-ups that never reach the data.
            for (int i = 0; i < mtsynth::kChannels; ++i)
                recording->rec.addChannel(i, "C" + std::to_string(i));
            recording->rec.decimationScheme = orvtest::makeScheme(13, 0, 0, 0, true, true);
        } else {
            mtsynth::writeDecimated(*recording, orvtest::makeScheme(13, 0, 0, 0, true, true), kSeconds,
                                    mtsynth::oneDimensional([](double f) { return mtsynth::halfSpace(f, 100.0); }),
                                    {});
        }
    }

    // Ex, Ey, Hx, Hy of the recording with the local magnetic channels as reference; unit sensors
    // (white-noise kind), so only the flat receiver files apply.
    ProcParams params(const QString& name = "Halfspace A") const {
        ProcParams p;
        p.siteName = name;
        p.decimated = true;
        p.decimationScheme = decimationScheme(recording->rec.decimationScheme);
        p.processType = PROCESS_WHITE_NOISE;
        p.referenceType = REFERENCE_MAGNETIC;
        p.startTime = recording->rec.start + 1; // continuous levels cannot be read from second 0
        p.stopTime = recording->rec.start + kSeconds;
        for (int c : {0, 1, 2, 3}) {
            ChanParams ch = mtsynth::chanParams(*recording, c);
            ch.lpf = 10000;
            ch.rxCalFile = rxCal.toStdString();
            if (c >= 2)
                ch.sensorCalFile = sensorCal.toStdString();
            p.channels.insert(ProcessingComponents(c), ch);
        }
        return p;
    }

    orvtest::TempDir dir;
    QString projectPath;
    QString rxCal;
    QString sensorCal;
    std::unique_ptr<mtsynth::Recording> recording;
};

} // namespace queuetest

#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "plots/MTProcessOutput.h"
#include "plots/TrayMessageHook.h"
#include "setup/DialogProcessQueue.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QStringList>
#include <QTest>
#include <functional>

namespace queuetest {

// Answers every box and records it as "title|text"; tray balloons likewise.
class BoxRecorder : public MessageBoxPresenter {
public:
    BoxRecorder() : m_previous(VtExceptionHandler::presenter()) {
        VtExceptionHandler::setPresenter(this);
        TrayMessageHook::setHandler([this](const QString& t, const QString& x) { tray << t + "|" + x; });
    }
    ~BoxRecorder() override {
        VtExceptionHandler::setPresenter(m_previous);
        TrayMessageHook::setHandler(nullptr);
    }
    int execBox(QMessageBox& box) override {
        boxes << box.windowTitle() + "|" + box.text();
        return QMessageBox::Ok;
    }
    void showError(const QString& title, const QString& text, QMessageBox::Icon) override {
        boxes << title + "|" + text;
    }
    void showWarning(QWidget*, const QString& title, const QString& text) override { boxes << title + "|" + text; }
    QStringList boxes;
    QStringList tray;

private:
    MessageBoxPresenter* m_previous;
};

// Turns the event loop until `done` or the time is up; whether `done` came.
inline bool waitUntil(const std::function<bool()>& done, int ms = 60000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(10);
    }
    return true;
}

inline QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

// Keeps the windows taken per frequency of every site the queue hands over.
inline void countWindows(DialogProcessQueue& queue, QMap<double, quint64>& windows) {
    QObject::connect(&queue, &DialogProcessQueue::newSiteProcessed,
                     [&windows](QString, const ProcParams&, const std::map<double, CrossPowerAvgOut>& output,
                                const DialogProcessQueue::SegmentMap&, const DialogProcessQueue::RobustList&) {
                         for (const auto& f : output)
                             windows.insert(f.first, f.second.numEstimates);
                     });
}

// E = Z H with Z of 100 ohm m: rho_xy 100 and phi_xy 45 degrees wherever at least 20 windows were
// taken (rho_yx too when a tolerance is given); the number of frequencies checked.
inline int expectHalfSpace(const MTProcessOutput& out, const QMap<double, quint64>& windows, double yxTolerance = 0) {
    int checked = 0;
    for (int i = 0; i < out.frequencies.size(); ++i) {
        if (windows.value(out.frequencies[i]) < 20)
            continue;
        ++checked;
        EXPECT_NEAR(out.rhoXY[i], 100.0, 2.0) << out.frequencies[i] << " Hz";
        EXPECT_NEAR(out.phaseXY[i], 45.0, 1.0) << out.frequencies[i] << " Hz";
        if (yxTolerance > 0) {
            EXPECT_NEAR(out.rhoYX[i], 100.0, yxTolerance) << out.frequencies[i] << " Hz";
        }
    }
    return checked;
}

} // namespace queuetest
