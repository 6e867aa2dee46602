#pragma once

#include "common/ProcParams.h"
#include "core/ProcessStatus.h"
#include "core/ProcessTask.h"
#include "vtlib/engine/CrossPowerAvgOut.h"
#include "vtlib/engine/CrossPowerOut_t.h"
#include "vtlib/engine/RobustMetadata.h"

#include <QDialog>
#include <QMap>
#include <QPointer>
#include <QString>

#include <map>
#include <utility>
#include <vector>

class CalibrationModel;
class ProcessTable;
class QPushButton;
class QSplitter;
class ResistivityPlotterWidget;
class SensorProxyModel;

// The "Processing Queue" window of a project: one processing task per MT set-up, one table row
// per task with its status and times, a live plot of the selected task, and the hand-off of a
// finished task to whoever builds the processed site.
class DialogProcessQueue : public QDialog {
    Q_OBJECT
public:
    using SegmentMap = std::map<double, std::vector<CrossPowerOut_t>>;
    using RobustList = std::vector<std::pair<RobustMetadata, std::map<double, std::vector<bool>>>>;

    // The calibration model is the project's; it is passed to every task.
    DialogProcessQueue(SensorProxyModel* sensorModel, CalibrationModel* calibrationModel, QString projectPath,
                       QWidget* parent = nullptr);
    ~DialogProcessQueue() override;

    void startProcess(const ProcParams& params);
    QString createProcessSiteDirectory(const QString& id);
    void setupProcessTable(const QString& id);
    bool setupProcessTask(const QString& id, const QString& path);
    void setupProcessPlotter(const QString& id, ProcessTask* task);
    bool isProcessing() const;
    void beginCancel(const QString& id);
    bool ProcessSiteExists(QString name) const;
    void hideResistivityPlot();

    ProcessTable* table() const { return m_table; }
    QPushButton* removeButton() const { return m_removeButton; }
    QSplitter* splitter() const { return m_splitter; }
    QWidget* plotArea() const { return m_plotArea; }
    QString currentProcess() const { return m_currentProcess; }
    ProcessTask* task(const QString& id) const { return m_tasks.value(id); }
    ResistivityPlotterWidget* plotter(const QString& id) const { return m_plotters.value(id); }
    // The reference column's text of a set-up.
    static QString referenceText(const ProcParams& params);

public slots:
    void startProcessing();
    void updateSelection();
    void setRemoveBtnState();
    void removeProcessQueueRow(QString uuid);
    void statusUpdated(QString id, ProcessStatus val);
    void updateSecondsProcessed(QString processID, int duration);
    void updateSiteName(QString uuid, QString name);

signals:
    // Emitted synchronously while the task still exists: listeners read the maps in place.
    void newSiteProcessed(QString path, const ProcParams& params, const std::map<double, CrossPowerAvgOut>& output,
                          const SegmentMap& cpDump, const RobustList& robustDump);
    void processSetupFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void loadSizeState();
    void saveSizeState();
    void switchCurrentProcess(const QString& id);
    void taskFinished(const QString& id);
    // Redraws the id's plot from what its task has so far.
    void redrawFromTask(const QString& id);
    // Takes the task out of the table and deletes it once its own signal has returned.
    void discardTask(const QString& id);

    SensorProxyModel* m_sensorModel;
    CalibrationModel* m_calibrationModel;
    QString m_projectPath;
    ProcParams m_setup;
    QMap<QString, ProcessTask*> m_tasks;
    QMap<QString, ResistivityPlotterWidget*> m_plotters;
    QString m_currentProcess;
    ProcessTable* m_table = nullptr;
    QPushButton* m_removeButton = nullptr;
    QSplitter* m_splitter = nullptr;
    QWidget* m_plotArea = nullptr;
};
