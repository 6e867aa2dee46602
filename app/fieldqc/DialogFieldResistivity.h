/*
 * Declares a QDialog that reads one recording row from a RecordingProxyModel, together with sensor
 * and calibration models, and turns the user's channel, time and filter choices into a ProcParams
 * record for a ProcessTask. The collaborating classes are only forward-declared because the dialog
 * holds them by pointer alone. Const getters expose the chosen channel tags, the time window and
 * the slider and plotter widgets, and public slots react to the time, channel and zone controls.
 */
#pragma once

#include "core/ProcessStatus.h"
#include "plots/ResistivityPlotterWidget.h"
#include "vtlib/dsp/ProcessType.h"

#include <QDateTime>
#include <QDialog>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimeZone>

class CalibrationModel;
class ProcSetupProxyModel;
class ProcessTask;
class QButtonGroup;
class RecordingProxyModel;
class SensorProxyModel;
class TimerSingleSlider;
struct ProcParams;

namespace Ui {
class DialogFieldResistivity;
}

// A quick MT processing of one field recording: the user checks which channels serve as Ex, Ey
// and Hx, Hy, Hz, narrows the time frame and picks the power-grid filter; the result grows live
// in a resistivity plot. Nothing is written to a project; only the filter choice is remembered.
class DialogFieldResistivity : public QDialog {
    Q_OBJECT
public:
    // The recording is kept as a QPersistentModelIndex (m_recording), so it follows its row when
    // the proxy re-sorts or filters. No field stores autoStart, so it is only available while the
    // constructor runs.
    DialogFieldResistivity(RecordingProxyModel* model, const QPersistentModelIndex& recording,
                           SensorProxyModel* sensorModel, CalibrationModel* calibrationModel, ProcessType type,
                           bool autoStart, QWidget* parent = nullptr);
    ~DialogFieldResistivity() override;

    qint64 getDuration() const;
    uint getStartTime() const;
    uint getStopTime() const;
    int getFilter() const;

    // The record that process() hands to the task, from the current choices.
    ProcParams buildProcParams() const;

    // These accessors return pointers and values straight from the fields. The slider pointers are
    // null until they are assigned, because both fields default to nullptr.
    TimerSingleSlider* startSlider() const { return m_sliderStart; }
    TimerSingleSlider* stopSlider() const { return m_sliderStop; }
    ResistivityPlotterWidget* plotter() const { return m_plotter; }
    ProcessTask* task() const { return m_task; }
    QString ex() const { return m_ex; }
    QString ey() const { return m_ey; }
    QString hx() const { return m_hx; }
    QString hy() const { return m_hy; }
    QString hz() const { return m_hz; }
    QString sunLine() const { return m_sunLine; }
    QDateTime selectionStart() const { return m_selStart; }
    QDateTime selectionStop() const { return m_selStop; }
    QDateTime recordingStop() const { return m_recStop; }
    int sliderMaximum() const { return m_sliderMax; }

public slots:
    void process();
    void sliderStartChanged(int value);
    void sliderStopChanged(int value);
    void startTimeChanged(const QDateTime& time);
    void stopTimeChanged(const QDateTime& time);
    void localRadioClicked();
    void utcRadioClicked();
    void eChanManulBtnSelected();
    void e1e2RadioBtnClicked();
    void e3e4RadioBtnClicked();
    void manualRadioBtnClicked();
    void hChanManualBtnSelected();
    void refreshMagChanSelection();

private:
    void setDefaultExEy();
    void refreshTime();
    void refreshDuration();
    void updateProcessEnabled();
    void showZoneTimes();
    void processStatusChanged(ProcessStatus status);
    QVariant recData(int column, int role = Qt::DisplayRole) const;
    QModelIndex channelRow(const QString& tag, int column = 0) const;
    bool channelOn(const QString& tag) const;
    QString chanText(const QString& tag, int column) const;
    void setMagLabels(const QString& prefix, const QString& tag);

    Ui::DialogFieldResistivity* ui;
    ProcSetupProxyModel* m_setupProxy;
    RecordingProxyModel* m_recordings;
    QPersistentModelIndex m_recording;
    SensorProxyModel* m_sensorModel;
    QDateTime m_recStart;
    QDateTime m_recStop;
    QDateTime m_selStart;
    QDateTime m_selStop;
    QTimeZone m_zone;
    CalibrationModel* m_calibrationModel;
    ProcessType m_processType;
    // QPointer resets itself to null when the plotter widget is destroyed elsewhere, so plotter()
    // can return null and callers must check it.
    QPointer<ResistivityPlotterWidget> m_plotter;
    // This is a plain pointer that is null until a task is set; unlike m_plotter, it is not
    // cleared on its own if that object is deleted.
    ProcessTask* m_task = nullptr;
    QString m_title;
    QString m_sunLine;
    // Starts at 0, and sliderMaximum() reports whatever value was last stored here.
    int m_sliderMax = 0;
    // The tags currently in use for each electric role; they are held apart from m_manualEx and
    // m_manualEy, so the two pairs can differ.
    QString m_ex, m_ey;
    QString m_manualEx, m_manualEy;
    // The tags in use for the magnetic roles; as with the electric pair, they are kept separate
    // from the m_manualH* copies.
    QString m_hx, m_hy, m_hz;
    QString m_manualHx, m_manualHy, m_manualHz;
    // Both validity flags start true and change only through the dialog's own code.
    bool m_electricValid = true;
    bool m_magneticValid = true;
    TimerSingleSlider* m_sliderStart = nullptr;
    TimerSingleSlider* m_sliderStop = nullptr;
    QButtonGroup* m_magGroup = nullptr;
};
