#pragma once

#include "recordings/RecordingDetailsDataTypes.h"
#include "recordings/RecordingDetailsPlotData.h"

#include "plots/LayoutMode.h"

#include <QDialog>
#include <QString>

class QLabel;
class VtSinglePlot;

// The modal plot of one recording statistic over time, with titles, axis kinds and ranges
// chosen by the statistic and a warning when the data holds invalid values.
class RecordingDetailsPlotter : public QDialog {
public:
    // Titles, axis kind and the bounds that the view's range limits are made of.
    struct PlotSetup {
        QString title;
        QString subtitle;
        QString yLabel;
        int yType = 14;
        bool hasData = false;       // every series the statistic needs is present and finite somewhere
        double xLow = 0, xHigh = 0; // range limit of the time axis
        double yLow = 0, yHigh = 0; // range limit of the value axis
        bool fullScaleBand = false;
        double fullScale = 0; // half height of the band
    };
    static PlotSetup computeSetup(RecordingDetailsDataTypes type, const RecordingDetailsPlotData& data,
                                  const QString& channelTag);

    RecordingDetailsPlotter(const RecordingDetailsDataTypes& type, RecordingDetailsPlotData data, LayoutMode mode,
                            const QString& channelTag, QWidget* parent = nullptr);

    VtSinglePlot* plot() const { return m_plot; }
    QLabel* warningLabel() const { return m_warning; }
    const PlotSetup& setup() const { return m_setup; }

private:
    RecordingDetailsPlotData m_data; // the graphs point into it
    PlotSetup m_setup;
    VtSinglePlot* m_plot = nullptr;
    QLabel* m_warning = nullptr;
};
