#pragma once

#include "plots/FreqRangeStruct.h"
#include "plots/LayoutMode.h"
#include "plots/OutputMode.h"
#include "vtlib/engine/CrossPowerAvgOut.h"
#include "vtlib/dsp/ProcessType.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <map>
#include <memory>
#include <qcustomplot.h>

class MTProcessOutput;
class QProgressBar;
class VtCustomDblPlot;

// The apparent resistivity and phase (or impedance, or tipper) of an MT processing run while it
// runs: each hand-out of averaged cross-powers is filtered to the site's usable band, turned
// into MT results and drawn; a progress bar sits above the plot, whose tool bar chooses what is
// shown and saves the results as CSV.
class ResistivityPlotterWidget : public QWidget {
    Q_OBJECT
public:
    // referenceType: 0 electric (drawn with discs), anything else magnetic (solid squares).
    ResistivityPlotterWidget(int16_t referenceType, LayoutMode mode, QWidget* parent = nullptr);
    ~ResistivityPlotterWidget() override;

    void initialize(OutputMode mode, const QString& siteName, uint start, uint stop,
                    const QString& timeReference, uint offset, bool tipper);
    void setPlotTitle(const QString& siteName);
    void setPlotSubtitle(int seconds);
    void setDefaultGeoMode(ProcessType type);
    void updateLiveOutput(const std::map<double, CrossPowerAvgOut>& crossPowers, FreqRangeStruct range,
                          ProcessType type);
    // The run's overlap inflation per frequency, for the errors of the live results.
    void setOverlapInflations(const std::map<double, double>& inflations);
    void clear();
    // Writes the results of every stored frequency inside the latched band; false on failure.
    bool writeCsv(const QString& path) const;

    QCPScatterStyle scatterStyle;
    std::unique_ptr<MTProcessOutput> liveOutput;
    double upperFrequency = 0.0;
    double lowerFrequency = 0.0;
    bool graphsShown = false;
    bool tipperEnabled = true;
    QString subtitleBase;
    QString titleSuffix;
    QProgressBar* progressBar = nullptr;
    VtCustomDblPlot* plot = nullptr;

signals:
    void closePlotter();

public slots:
    void refresh();
    void setProgress(int percent);
    void saveCSV();
    void newGeoModeRequested();
    void plotDiagonalElements();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void addGraphs();
};
