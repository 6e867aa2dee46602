// Replot times of the plot framework, offscreen: a graph of 100 000 points with per-point
// opacity (against the library's own graph), and an MT double plot of 8 graphs of 100
// frequencies. Times are per replot.
#include "plots/VtAxisRect.h"
#include "plots/VtDblPlot.h"
#include "plots/VtGraph.h"
#include "plots/VtScatterStyle.h"
#include "plots/VtSinglePlot.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {
// The point count sets both the series length and the x range of the opacity graph, so changing it
// moves both together; the frequency count is the number of frequencies in each MT graph.
constexpr int kPoints = 100000;
constexpr int kFrequencies = 100;

// Shared test data with keys 0 to 99 999; each value is a slow sine of amplitude 300 around 500
// plus a ripple of 50, so values stay between 150 and 850, inside the 0 to 1000 y range set below.
struct Series {
    QVector<double> keys, values, alphas;
    Series() {
        keys.reserve(kPoints);
        for (int i = 0; i < kPoints; ++i) {
            keys.append(i);
            values.append(500 + 300 * std::sin(i * 0.001) + 50 * std::sin(i * 0.37));
            // Opacity alternates in blocks of 1000 points: an even i / 1000 gives 0.2 and an odd
            // one gives 1.0. For example, point 1500 falls in block 1 and is fully opaque, while
            // point 2500 is at 0.2.
            alphas.append(0.2 + 0.8 * ((i / 1000) % 2));
        }
    }
};

// The widget is shown and pending events are processed here, so the first layout and paint are
// done before any timed replot begins.
void prepare(QWidget& widget) {
    widget.resize(1200, 700);
    widget.show();
    QApplication::processEvents();
}

void BM_ReplotOpacityGraph100k(benchmark::State& state) {
    // The sources below hold the addresses of this series' vectors, so it must outlive the plot;
    // as a local declared first, it is destroyed after the plot.
    const Series s;
    VtSinglePlot plot(LinearX, LinearY, false, false);
    // These data range limits match the axis ranges of the library comparison, 0 to 100 000 on x
    // and 0 to 1000 on y.
    plot.setDataRangeLimit(0, kPoints, XAxis);
    plot.setDataRangeLimit(0, 1000, YAxis);
    GraphDataSources sources;
    sources.keys = &s.keys;
    sources.values = &s.values;
    sources.opacities = &s.alphas;
    plot.addGraph(sources, GraphProperties(QStringLiteral("signal"), GraphXY, true), false);
    prepare(plot);
    // Each iteration asks for an immediate refresh, so the measured time covers the drawing itself
    // rather than a queued repaint request.
    for (auto _ : state)
        plot.plot->replot(QCustomPlot::rpImmediateRefresh);
    state.counters["points"] = kPoints;
}
BENCHMARK(BM_ReplotOpacityGraph100k)->Unit(benchmark::kMillisecond);

// The library's graph with the same data and symbol size, for comparison.
void BM_ReplotLibraryGraph100k(benchmark::State& state) {
    const Series s;
    QCustomPlot plot;
    auto* graph = plot.addGraph();
    // The true argument tells QCustomPlot that the keys are already sorted, so it skips its own
    // sort.
    graph->setData(s.keys, s.values, true);
    // With no connecting lines and antialiased 6-pixel squares, only scatter symbols are drawn,
    // the same kind of work as the opacity graph.
    graph->setLineStyle(QCPGraph::lsNone);
    graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssSquare, 6));
    graph->setAntialiasedScatters(true);
    plot.xAxis->setRange(0, kPoints);
    plot.yAxis->setRange(0, 1000);
    prepare(plot);
    for (auto _ : state)
        plot.replot(QCustomPlot::rpImmediateRefresh);
}
BENCHMARK(BM_ReplotLibraryGraph100k)->Unit(benchmark::kMillisecond);

void BM_ReplotMtDoublePlot8x100(benchmark::State& state) {
    SiteGraphData site;
    for (int i = 0; i < kFrequencies; ++i) {
        // Frequencies fall logarithmically from 10 000: i = 0 gives 10 000, i = 50 gives 1 and i =
        // 99 gives about 1.2e-4, so the sequence descends over almost eight decades.
        const double f = std::pow(10.0, 4.0 - 8.0 * i / kFrequencies);
        site.frequencies.append(f);
        // All four components share one resistivity curve of 50 to 150 around 100 with a constant
        // error of 10; the phases swing from 35 to 55 with a constant error of 2.
        for (QVector<double>* v : {&site.rhoXX, &site.rhoXY, &site.rhoYX, &site.rhoYY})
            v->append(100 * (1 + 0.5 * std::sin(i * 0.1)));
        for (QVector<double>* v : {&site.rhoErrXX, &site.rhoErrXY, &site.rhoErrYX, &site.rhoErrYY})
            v->append(10);
        for (QVector<double>* v : {&site.phaseXX, &site.phaseXY, &site.phaseYX, &site.phaseYY})
            v->append(45 + 10 * std::cos(i * 0.1));
        for (QVector<double>* v : {&site.phaseErrXX, &site.phaseErrXY, &site.phaseErrYX, &site.phaseErrYY})
            v->append(2);
    }
    VtDblPlot plot(nullptr, false, true, FrequencyDescending, AmplitudeOhmM, Phase);
    plot.addMultiDblGraphs(site, OutputResistivity, VtScatterStyle(VtScatterStyle::ssSolidSquare, 6), true);
    plot.zoomToFullView();
    prepare(plot);
    for (auto _ : state)
        plot.plot->replot(QCustomPlot::rpImmediateRefresh);
    // This counter reports how many graphs addMultiDblGraphs placed in the top and bottom rects
    // together, so a run can be checked against the 8 in the benchmark's name.
    state.counters["graphs"] = plot.topRect->graphs.size() + plot.bottomRect->graphs.size();
}
BENCHMARK(BM_ReplotMtDoublePlot8x100)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv) {
    // The offscreen platform is used only when none is set, so an explicit QT_QPA_PLATFORM still
    // takes effect; this must come before the QApplication constructor, which chooses the
    // platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The program exits with 1 if any argument is left that the benchmark library did not consume.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
