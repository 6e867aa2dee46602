#pragma once

#include "common/ProcParams.h"

#include <QDialog>
#include <QPersistentModelIndex>
#include <QSharedPointer>

class CalibrationModel;
class PNTProcessSite;
class ProcessTask;
class QProgressBar;
class QVBoxLayout;
class SensorProxyModel;
class VtPntPlot;

// Field window of a parallel noise test: processes one recording with the set-up's parameters
// and plots one channel pair of the averaged results while the processing runs. Nothing is
// written to a project; the results live in an in-memory site the window owns.
class DialogPNTPlot : public QDialog {
    Q_OBJECT
public:
    DialogPNTPlot(ProcParams params, const QModelIndex& recording, CalibrationModel* calibrations,
                  SensorProxyModel* sensors, QWidget* parent = nullptr);
    ~DialogPNTPlot() override;

    QString getTitle() const;
    QString getShortTitle() const;

    VtPntPlot* plot() const { return m_plot; }
    QProgressBar* progressBar() const { return m_progress; }
    ProcessTask* task() const { return m_task; }
    const QSharedPointer<PNTProcessSite>& site() const { return m_site; }

public slots:
    void updatePlotter(bool channelsChanged = false);
    void saveCSV();

protected:
    void loadSettings();
    void saveSettings();
    void setupProcess();

private:
    QString recordingText(int column) const;

    bool m_plotBuilt = false;
    QPersistentModelIndex m_recording;
    CalibrationModel* m_calibrations;
    SensorProxyModel* m_sensors;
    VtPntPlot* m_plot = nullptr;
    QProgressBar* m_progress = nullptr;
    QVBoxLayout* m_layout = nullptr;
    ProcessTask* m_task = nullptr;
    QSharedPointer<PNTProcessSite> m_site;
    ProcParams m_params;
};
