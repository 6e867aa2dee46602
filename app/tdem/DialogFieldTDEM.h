#pragma once

#include "vtlib/results/TDEMProcessor.h"

#include <QDialog>
#include <QModelIndex>
#include <QPair>
#include <QVector>

#include <memory>

namespace Ui {
class DialogFieldTDEM;
}
class VtSinglePlot;

// The field look at one channel of a TDEM recording: its first stacked file processed with every
// stack, the loop values of the recording, the default gate settings; stacked waveform, decay and
// apparent resistivity on three tabs. Writes nothing.
class DialogFieldTDEM : public QDialog {
    Q_OBJECT
public:
    // Throws the stacked-file reader's VtException.
    DialogFieldTDEM(const QModelIndex& recording, const QModelIndex& channel, QWidget* parent = nullptr);
    ~DialogFieldTDEM() override;

    static QPair<double, double> getLinearRanges(const QVector<double>& values);
    static QPair<double, double> getPowerOf10Ranges(const QVector<double>& values);

    VtSinglePlot* waveformPlot() const { return m_waveformPlot; }
    VtSinglePlot* decayPlot() const { return m_decayPlot; }
    VtSinglePlot* rhoPlot() const { return m_rhoPlot; }

private:
    // Owned from the start: the constructor throws on a damaged stacked file.
    std::unique_ptr<Ui::DialogFieldTDEM> ui;
    VtSinglePlot* m_waveformPlot = nullptr;
    VtSinglePlot* m_decayPlot = nullptr;
    VtSinglePlot* m_rhoPlot = nullptr;
    TDEMProcessor m_processor;
    QVector<double> m_waveformTime;
    QVector<double> m_waveformVoltage;
    QVector<double> m_gateTimesMs;
    QVector<double> m_decay;
    QVector<double> m_decayStdDev;
    QVector<double> m_rho;
    QVector<double> m_rhoStdDev;
};
