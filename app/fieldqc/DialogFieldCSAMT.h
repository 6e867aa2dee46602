#pragma once

#include "vtlib/dsp/ChanParams.h"
#include "vtlib/results/VuzuriZuduvResult.h"

#include <QDialog>
#include <QList>
#include <QPersistentModelIndex>
#include <QStringList>

#include <map>
#include <memory>

class CSAMTProcessOutput;
class FieldCalibrationFinder;
class QLabel;
class ProcSetupProxyModel;
class RecordingProxyModel;
class VtCustomDblPlot;

namespace Ui {
class DialogFieldCSAMT;
}

// A first look at a controlled-source recording in the field: scalar apparent resistivity and
// phase per transmitter frequency of every enabled electric channel against the recording's
// first enabled magnetic channel, computed from the stacked files when the dialog is built, with
// the calibrations the recording brings (see FieldCalibrationFinder) as the project would use them.
class DialogFieldCSAMT : public QDialog {
    Q_OBJECT
public:
    // `recording` is an index of `model`. Processing errors leave the constructor as VtException.
    DialogFieldCSAMT(RecordingProxyModel* model, const QPersistentModelIndex& recording, QWidget* parent = nullptr);
    ~DialogFieldCSAMT() override;

    QVariant getRecData(int column, int role = Qt::DisplayRole) const;
    std::map<double, VuzuriZuduvEstResult> processCSAMT(const QModelIndex& electric, const QModelIndex& magnetic);
    QString getChanDataPath(const QModelIndex& channel) const;

    VtCustomDblPlot* plot() const { return m_plot; }
    const QList<CSAMTProcessOutput*>& results() const { return m_results; }

    // Colour of the k-th plotted electric channel; the list repeats past its end.
    static QColor graphColour(int k);

private:
    ChanParams channelParams(const QModelIndex& channel);

    Ui::DialogFieldCSAMT* ui;
    ProcSetupProxyModel* m_setupProxy;
    QPersistentModelIndex m_recording;
    QString m_title;
    VtCustomDblPlot* m_plot = nullptr;
    QList<CSAMTProcessOutput*> m_results;
    std::unique_ptr<FieldCalibrationFinder> m_calibrations;
    QStringList m_missingCalibrations; // as the note names them
    QLabel* m_calibrationNote = nullptr;
};
