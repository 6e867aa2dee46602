#pragma once

#include "plots/ChannelDataViewMode.h"
#include "plots/FreqRangeStruct.h"

#include <QList>
#include <QMap>
#include <QMargins>
#include <QVector>
#include <QWidget>
#include <memory>
#include <qcustomplot.h>
#include <vector>

class QSplitter;
class RealFft;
class VtMultiPlotWidget;

// The plot area of the time-series viewers: groups of channels, one multi-plot widget each, in
// a vertical splitter, all on one time or frequency axis. It shows each chunk's samples as time
// series or turns every channel into its amplitude spectrum, and keeps the groups' x range,
// margins and tool bars in step.
class VtTimeSeriesPlot : public QWidget {
    Q_OBJECT
public:
    // The amplitude spectrum of one channel: bins 1 .. L/2 - 1 of the largest power of two L
    // not above the sample count (no window, no padding), |X[k]| / L, kept where the bin's
    // frequency lies in the shown range. The range spans bin 0 (the absolute mean) and the kept
    // amplitudes; a flat spectrum gets a decade either side.
    struct Spectrum {
        QVector<double> frequencies;
        QVector<double> amplitudes;
        QCPRange range;
    };
    static Spectrum amplitudeSpectrum(const std::vector<double>& samples, double sampleRate,
                                      const QCPRange& shown, std::unique_ptr<RealFft>* fftCache = nullptr);

    VtTimeSeriesPlot(FreqRangeStruct range, ChannelDataViewMode mode, QWidget* parent = nullptr);
    ~VtTimeSeriesPlot() override;

    int addMultiPlot(const QString& name, const QMap<QString, QString>& channels, int stretch,
                     const QString& unit);
    VtMultiPlotWidget* getPlot(const QString& name) const;
    void setPlotBackground(const QString& name, const QBrush& brush);
    void setToolBarVisible(bool visible);
    void viewModeChanged(ChannelDataViewMode mode);
    void updateViewingMetadata(int sampleRate, double duration);
    void populateData(const QMap<QString, std::vector<double>>& samples, const QVector<double>& time);

    QCPRange frequencyRange;
    ChannelDataViewMode viewMode;
    QSplitter* splitter = nullptr;
    QList<VtMultiPlotWidget*> widgets;
    int sampleRate = 24000;
    QCPRange shownFrequencyRange;
    QVector<double> xValues;
    // Spectra of one chunk may differ in length; each channel keeps its own frequencies.
    QMap<QString, QVector<double>> spectrumFrequencies;
    QMap<QString, QVector<double>> yValues;
    QMap<QString, QCPRange> ranges;

signals:
    void mouseWheelEvent(bool tf);

public slots:
    void disableControls(bool disable);
    void setPlotMargin(QMargins margin);
    void setXAxisRange(QCPRange range);

private:
    std::unique_ptr<RealFft> fft;
};
