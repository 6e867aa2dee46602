/*
 * Shows a live MT run on a VtCustomDblPlot with a progress bar above it. initialize sets the
 * titles and the display mode. Each updateLiveOutput keeps only the frequencies in the latched
 * band, hands them to the MTProcessOutput, and refreshes. refresh reloads existing graphs, or adds
 * them when graphsShown says none exist. A mode change or XX/YY toggle clears the graphs and
 * rebuilds them.
 */
#include "plots/ResistivityPlotterWidget.h"

#include "common/VeltropUtil.h"
#include "common/VtFileDialog.h"
#include "plots/MTProcessOutput.h"
#include "plots/VtCustomDblPlot.h"
#include "plots/VtScatterStyle.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDebug>
#include <QMessageBox>
#include <QProgressBar>
#include <QVBoxLayout>

ResistivityPlotterWidget::ResistivityPlotterWidget(int16_t referenceType, LayoutMode mode, QWidget* parent)
    : QWidget(parent), liveOutput(std::make_unique<MTProcessOutput>()),
      titleSuffix(mode == LayoutFieldQC ? QStringLiteral("Evaluation") : QStringLiteral("Unedited")) {
    scatterStyle = referenceType == 0 ? QCPScatterStyle(QCPScatterStyle::ssDisc, 6)
                                      : QCPScatterStyle(VtScatterStyle(VtScatterStyle::ssSolidSquare, 6));

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    progressBar = new QProgressBar(this);
    progressBar->setVisible(false);
    layout->addWidget(progressBar);

    plot = new VtCustomDblPlot(this, true, FrequencyDescending, AmplitudeOhmM, Phase);
    plot->toggleErrorBars(true);
    plot->titleEditable = true;
    plot->enableRightLeftShortcutKeys(Descending);
    plot->focusEffectEnabled = false;
    plot->setupPredefinedToolbar(mode == LayoutProjectLibrary, true);
    layout->addWidget(plot);

    connect(plot, &VtPlot::saveToCsvRequested, this, &ResistivityPlotterWidget::saveCSV);
    connect(plot, &VtCustomDblPlot::geoModeChanged, this, &ResistivityPlotterWidget::newGeoModeRequested);
    connect(plot, &VtCustomDblPlot::xxYYShowHideChanged, this,
            &ResistivityPlotterWidget::plotDiagonalElements);
}

ResistivityPlotterWidget::~ResistivityPlotterWidget() = default;

void ResistivityPlotterWidget::initialize(OutputMode mode, const QString& siteName, uint start, uint stop,
                                          const QString& timeReference, uint offset, bool tipper) {
    tipperEnabled = tipper;
    // The tipper mode falls back to resistivity when the tipper is off.
    OutputMode index = mode;
    if (mode == OutputTipper)
        index = tipper ? OutputTipper : OutputResistivity;
    // The cast comes before the subtraction, so a stop before the start gives a negative span
    // instead of wrapping. Both times add offset and are formatted in UTC.
    const QString duration = VeltropUtil::getDurationStr(static_cast<qint64>(stop) - start, false);
    const QDateTime from = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(start) + offset, Qt::UTC);
    const QDateTime to = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(stop) + offset, Qt::UTC);
    subtitleBase = from.toString(QStringLiteral("MMM dd hh:mm:ss")) + tr(" to ") +
                   to.toString(QStringLiteral("MMM dd hh:mm:ss ")) + timeReference;
    plot->setTitle(siteName + " (" + titleSuffix + ")");
    plot->setSubTitle(subtitleBase + " (" + duration + ")");
    plot->setGeoModeCmbIdx(index, true);
    plot->setTipperEnabled(tipper);
    plot->replot();
}

void ResistivityPlotterWidget::setPlotTitle(const QString& siteName) {
    plot->setTitle(siteName + " (" + titleSuffix + ")");
    plot->replot();
}

void ResistivityPlotterWidget::setPlotSubtitle(int seconds) {
    subtitleBase += " (" + VeltropUtil::getDurationStr(seconds, false) + ")";
    plot->setSubTitle(subtitleBase);
    plot->replot();
}

void ResistivityPlotterWidget::setDefaultGeoMode(ProcessType type) {
    // White-noise runs open on impedance; every other type opens on resistivity.
    const OutputMode index = type == PROCESS_WHITE_NOISE ? OutputImpedance : OutputResistivity;
    // "Shown" only when the graphs of this mode are really on the plot.
    graphsShown = plot->getCurrentGeoMode() == index && plot->hasData();
    plot->setGeoModeCmbIdx(index, false);
}

void ResistivityPlotterWidget::setOverlapInflations(const std::map<double, double>& inflations) {
    liveOutput->resultHandler.overlapInflations = inflations;
}

void ResistivityPlotterWidget::updateLiveOutput(const std::map<double, CrossPowerAvgOut>& crossPowers,
                                                FreqRangeStruct range, ProcessType type) {
    if (crossPowers.empty())
        return;
    // The band is latched from the first hand-out; parallel runs latch nothing and keep no frequency.
    if ((type == PROCESS_ORTHOGONAL || type == PROCESS_WHITE_NOISE) && upperFrequency == 0.0) {
        upperFrequency = range.upper;
        lowerFrequency = range.lower;
    }
    std::map<double, CrossPowerAvgOut> kept;
    // The bounds are inclusive: with a band of 1 to 100 Hz, both 1 and 100 are kept.
    for (const auto& entry : crossPowers)
        if (lowerFrequency <= entry.first && entry.first <= upperFrequency)
            kept.insert(entry);
    // Passes the plot's current phase unit on before the new matrices go in.
    liveOutput->setPhaseUnit(plot->phaseUnit);
    liveOutput->setAvgMatrices(kept);
    refresh();
}

void ResistivityPlotterWidget::addGraphs() {
    // The graphs draw straight from liveOutput's series, which this widget owns for its whole
    // life.
    plot->addMultiDblGraphs(*liveOutput, scatterStyle, plot->showXXYY);
    plot->zoomToFullView();
}

void ResistivityPlotterWidget::refresh() {
    if (!liveOutput)
        return;
    if (graphsShown && plot->hasData()) {
        plot->reloadData(true);
        return;
    }
    addGraphs();
    // A hand-out that added nothing (no frequency in the band yet) leaves the next one to add them.
    graphsShown = plot->hasData();
}

void ResistivityPlotterWidget::newGeoModeRequested() {
    // Clearing first makes addGraphs build the graphs for the newly chosen mode.
    plot->clearGraphs();
    addGraphs();
    graphsShown = plot->hasData();
}

void ResistivityPlotterWidget::plotDiagonalElements() {
    plot->clearGraphs();
    // Forces refresh to take the add path, so the graphs are rebuilt with the current XX/YY
    // setting.
    graphsShown = false;
    refresh();
}

void ResistivityPlotterWidget::clear() {
    plot->clearGraphs();
    plot->setTitle(QString());
    plot->setSubTitle(QString());
    liveOutput->clearAll();
    plot->replot();
}

void ResistivityPlotterWidget::setProgress(int percent) {
    // The unsigned cast turns a negative value into a huge one, so the bar is shown only for
    // 0..99.
    progressBar->setVisible(static_cast<unsigned>(percent) <= 99u);
    progressBar->setValue(percent);
}

bool ResistivityPlotterWidget::writeCsv(const QString& path) const {
    // A file that cannot be opened is reported like any other failed write.
    try {
        return MTResultFileHandler::saveToCsv(path.toStdString(), liveOutput->resultHandler.getMTResults(),
                                              plot->phaseUnit, lowerFrequency, upperFrequency, tipperEnabled);
    } catch (const std::exception& e) {
        qWarning() << "Writing the live MT results failed:" << e.what();
        return false;
    }
}

void ResistivityPlotterWidget::saveCSV() {
    // The title becomes the proposed file name with ':' turned into '.': "Site A (Unedited)" gives
    // "Site A (Unedited).csv".
    QString name = plot->title ? plot->title->text() : QString();
    name.replace(':', '.');
    name += QStringLiteral(".csv");
    const QString path = VtFileDialog::getSaveFileName(
        QStringLiteral("ResistivityPlotterWidget"), nullptr, tr("Select target CSV"), name,
        tr("CSV Files (*.csv)"), nullptr, QFileDialog::Options(), QStringLiteral(".csv"));
    // An empty path writes nothing.
    if (path.isEmpty())
        return;
    if (!writeCsv(path)) {
        // Shown without blocking the live plot; the box stays until the user closes it.
        auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), tr("Error saving file ") + path,
                                    QMessageBox::Ok, this);
        // The box deletes itself when closed; the widget is only its parent.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
}

void ResistivityPlotterWidget::closeEvent(QCloseEvent* event) {
    emit closePlotter();
    event->accept();
}
