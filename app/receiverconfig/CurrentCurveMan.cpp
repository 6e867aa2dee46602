/*
 * Turns the schedule's frequencies into one transmitter current each and plots current against
 * frequency. setRecords stores the frequencies and recomputes, and updatePlot rebuilds the
 * currents from the radio button and spin boxes whenever any of them changes. As a result,
 * getCurrents returns what the plot shows after the last change.
 */
#include "receiverconfig/CurrentCurveMan.h"

#include "ui_CurrentCurveMan.h"

#include "plots/GraphDataSources.h"
#include "plots/GraphProperties.h"
#include "plots/PlotLayoutFloor.h"
#include "plots/VtSinglePlot.h"

#include <cmath>

CurrentCurveMan::CurrentCurveMan(QWidget* parent) : QWidget(parent), ui(new Ui::CurrentCurveMan) {
    ui->setupUi(this);
    plot = new VtSinglePlot(FrequencyAscending, FixedStepY, false, false, ui->plotFrame);
    plot->setDataRangeLimit(1.0, 10000.0, XAxis);
    plot->setDataRangeLimit(0.0, 40.0, YAxis);
    // The page's layout keeps room for the whole drawing area.
    setPlotLayoutFloor(plot, QSize(200, 200));
    ui->verticalLayout_3->addWidget(plot);

    // Every input that shapes the curve recomputes and redraws at once.
    for (QDoubleSpinBox* spin : {ui->reqCurrentSpin, ui->lowFreqCurrentSpin, ui->ampRolloffThreshold, ui->ampDecayAmtSpin})
        connect(spin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &CurrentCurveMan::updatePlot);
    connect(ui->constCurrentRadio, &QRadioButton::toggled, this, &CurrentCurveMan::updatePlot);
}

CurrentCurveMan::~CurrentCurveMan() {
    delete ui;
}

// Only each record's frequency is kept, in record order, so the currents come out in the same
// order, one per record.
void CurrentCurveMan::setRecords(const std::vector<txScheduleRecord_t>& records) {
    frequencies.clear();
    frequencies.reserve(static_cast<int>(records.size()));
    for (const txScheduleRecord_t& r : records)
        frequencies.append(static_cast<double>(r.frequency));
    updatePlot();
}

QVector<double> CurrentCurveMan::getCurrents() const {
    return currents;
}

double CurrentCurveMan::controlledCurrent(double frequency, double i0, double corner, double slopePerDecade) {
    if (frequency <= corner)
        return i0;
    // Dividing by ln 10 turns the natural log into log10. Example: i0 20 A, corner 100 Hz, 5 A per
    // decade: 1000 Hz gives 20 - 5 * 1 = 15 A, while 1 MHz gives 20 - 5 * 4 = 0, which is raised
    // to 0.5 A.
    const double current = i0 + std::log(frequency / corner) * (-slopePerDecade / std::log(10.0));
    return current < MIN_CURRENT ? MIN_CURRENT : current;
}

void CurrentCurveMan::updatePlot() {
    currents.clear();
    plot->clearGraphs();
    if (ui->constCurrentRadio->isChecked()) {
        // Constant mode repeats the required current once per frequency; an empty record list
        // gives no currents.
        currents.fill(ui->reqCurrentSpin->value(), frequencies.size());
    } else {
        const double i0 = ui->lowFreqCurrentSpin->value();
        const double corner = ui->ampRolloffThreshold->value();
        const double slope = ui->ampDecayAmtSpin->value();
        currents.reserve(frequencies.size());
        for (double f : frequencies)
            currents.append(controlledCurrent(f, i0, corner, slope));
    }

    GraphProperties properties(QString(), GraphXY, QCPScatterStyle(QCPScatterStyle::ssDisc, 4), false);
    properties.scatterStyle = QCPScatterStyle(QCPScatterStyle::ssDisc, 4);
    properties.color = Qt::blue;
    GraphDataSources sources;
    // Keys and values are paired by index, frequency i with current i.
    sources.keys = &frequencies;
    sources.values = &currents;
    plot->addGraph(sources, properties, false);
    plot->replot();
}
