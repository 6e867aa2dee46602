// The MT processing set-up wizard over a project of 500 recordings.
//   Prints the milliseconds of entering the magnetic page and the reference page, each of which
//   labels the rows of its recording list. Floor: each under 500 ms.
#include "recordings/RecordingProxyModel.h"
#include "setup/DialogProcessSetupWizard.h"
#include "tests/app/setup/SetupLibrary.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int recordings = 500;
    setuptest::SetupLibrary lib;
    for (int i = 0; i < recordings; ++i)
        lib.add(std::to_string(10000 + i), setuptest::utc(2021, 3, 4, 8, 0) + uint32_t(i % 20) * 60, 6 * 3600,
                "ZMK03", "S" + std::to_string(i));
    lib.load();
    RecordingProxyModel proxy;
    proxy.setSourceModel(&lib.model);
    QWidget window;
    DialogProcessSetupWizard wizard(&proxy, QPersistentModelIndex(proxy.index(0, 0)), nullptr, nullptr, &window,
                                    PROCESS_ORTHOGONAL);
    QPushButton* next = wizard.findChild<QPushButton*>(QStringLiteral("buttonNext"));
    QElapsedTimer t;
    t.start();
    next->click();
    const qint64 magnetic = t.restart();
    next->click();
    const qint64 reference = t.elapsed();
    std::printf("set-up wizard, %d recordings: magnetic page %lld ms, reference page %lld ms (floor 500 ms each: %s)\n",
                recordings, static_cast<long long>(magnetic), static_cast<long long>(reference),
                magnetic < 500 && reference < 500 ? "met" : "MISSED");
    return 0;
}
