// The cross-power editor window over a processed MT site of 60 frequencies x 2000 segments:
// the recomputation of every frequency after a switch to a new strike-rotated workbench, and
// the time from a Right key to frequencyUpdated when the neighbours are already cached.
// Floors (one core): at most 100 ms per frequency for the full refresh, at most 150 ms per step.
#include "plots/VtDblPlot.h"
#include "sites/CPProxyModel.h"
#include "sites/MTProcessSite.h"
#include "sites/MaskItemRole.h"
#include "support/SyntheticXpSite.h"
#include "xpeditor/CrossPowerEditorWindow.h"
#include "xpeditor/CrosspowerDataInterface.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace {
constexpr int kFrequencies = 60;
constexpr int kSegments = 2000;
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("orvanta-bench"));
    QElapsedTimer clock;
    clock.start();
    orvtest::SyntheticXpSite fixture(kFrequencies, kSegments);
    std::printf("site of %d frequencies x %d segments written in %lld ms\n", kFrequencies, kSegments,
                clock.elapsed());
    auto site = fixture.open();
    CrossPowerEditorWindow window(site, 0, nullptr);
    window.resize(1600, 1000);
    window.show();
    const double middle = fixture.frequencies[size_t(kFrequencies / 2)];
    {
        QSignalSpy updated(&window, &CrossPowerEditorWindow::frequencyUpdated);
        window.resultsPlot()->selectPointOnX(middle, true);
        emit window.resultsPlot()->newPointSelected(middle);
        updated.wait(30000);
    }

    // A new strike workbench is a copy of workbench 0 with another rotation: every frequency
    // is recomputed in the switch.
    clock.restart();
    window.workbenchProxy()->addRow(QStringLiteral("Strike"),
                                    {{RotationRole, 0.0},
                                     {OutputModeRole, QVariant::fromValue(OutputResistivity)},
                                     {RotationTypeRole, 1}});
    const double switchMs = double(clock.elapsed());
    clock.restart();
    window.refreshResultsForAllFreqs(std::numeric_limits<double>::infinity());
    const double refreshMs = double(clock.elapsed());
    const double perFrequency = refreshMs / kFrequencies;

    // Steps: wait until the cache holds the neighbours, then time Right -> frequencyUpdated.
    double worstStep = 0.0, sumStep = 0.0;
    const int steps = 10;
    for (int s = 0; s < steps; ++s) {
        const int current = window.crosspowerCache()->getFreqIndex(window.resultsPlot()->getSelectedX());
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 5000 && !window.crosspowerCache()->cachedIndexes().contains(current - 1))
            QTest::qWait(5);
        QTest::qWait(50); // past the controller's block interval
        QSignalSpy updated(&window, &CrossPowerEditorWindow::frequencyUpdated);
        clock.restart();
        QTest::keyClick(&window, Qt::Key_Right);
        if (updated.isEmpty())
            updated.wait(10000);
        const double ms = double(clock.elapsed());
        worstStep = std::max(worstStep, ms);
        sumStep += ms;
    }

    std::printf("workbench switch with full recompute %8.0f ms\n", switchMs);
    std::printf("refreshResultsForAllFreqs            %8.1f ms per frequency (%d frequencies)\n", perFrequency,
                kFrequencies);
    std::printf("Right key to frequencyUpdated         %8.1f ms mean, %.1f ms worst (%d steps)\n", sumStep / steps,
                worstStep, steps);
    const bool met = perFrequency <= 100.0 && worstStep <= 150.0;
    std::printf("floors: %s\n", met ? "met" : "NOT MET");
    return 0;
}
