#pragma once

#include "plots/AxisTitleFit.h"

#include <QList>
#include <QVector>
#include <QWidget>
#include <qcustomplot.h>

#include <vector>

class VtMultiPlotOld;

// The average waveform of the accepted stacks of one transmitter frequency: the stacks are
// averaged sample by sample and drawn as one curve over seconds from the start of the average.
class VtStackedAvgPlot : public QWidget {
    Q_OBJECT
public:
    VtStackedAvgPlot(const QString& title, const QString& graphName, QWidget* parent = nullptr);
    ~VtStackedAvgPlot() override;

    // startTimes holds one entry per stack. A first stack without samples lets the stacker's
    // VtException through and leaves the plot as it was.
    void avgAndPopulate(float sampleRate, float frequency, const QList<unsigned int>& startTimes,
                        const QList<std::vector<double>>& stacks);
    void populateData(const std::vector<double>& values, const QVector<double>& times);
    void populateDataContainers(const std::vector<double>& values);
    // Renames the curve (its legend text).
    void updateMetadata(const QString& name);

    // Times (s) and values of the curve and the value range kept for the y axis.
    const QVector<double>& times() const { return m_times; }
    const QVector<double>& values() const { return m_values; }
    QCPRange valueRange() const { return m_valueRange; }
    QCPGraph* graph() const { return m_graph; }
    QCustomPlot* plot() const { return m_plot; }

    // Seconds from 0 in steps of 1 / sampleRate while below count / sampleRate (single precision).
    static QVector<double> timeAxis(int count, float sampleRate);

private:
    VtMultiPlotOld* m_host = nullptr;
    QCustomPlot* m_plot = nullptr;
    QCPGraph* m_graph = nullptr;
    QVector<double> m_times;
    QVector<double> m_values;
    QCPRange m_valueRange;
    // The value axis's title within the panel's height, as short as the dialog makes it.
    AxisTitleFit m_titleFit;
    // Concatenated stacks of the last average; reused so that a new average touches warm memory.
    std::vector<double> m_scratch;
};
