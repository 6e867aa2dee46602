#pragma once

#include "common/ProcParams.h"
#include "plots/LayoutMode.h"

#include <QDateTime>
#include <QDialog>
#include <QPersistentModelIndex>


class CalibrationModel;
class QAbstractItemModel;
class QCheckBox;
class Ui_DialogPNTSetup;

// Set-up of the parallel noise test of one recording: channels, processed time frame, site name
// and whether magnetic calibrations apply. Process fills the parameters and accepts.
// The recording is a row of the recording list model, its channels are its child rows in
// channel-map order.
class DialogPNTSetup : public QDialog {
    Q_OBJECT
public:
    DialogPNTSetup(QAbstractItemModel* recordings, const QPersistentModelIndex& recording,
                   CalibrationModel* calibrations, LayoutMode mode, QWidget* parent = nullptr);
    ~DialogPNTSetup() override;

    int getDuration() const;
    const ProcParams& params() const { return m_params; }
    Ui_DialogPNTSetup* form() const { return ui; }
    QDateTime chosenStart() const { return m_start; }
    QDateTime chosenStop() const { return m_stop; }

public slots:
    void sliderStartChanged(int value);
    void sliderStopChanged(int value);
    void startTimeChanged(QDateTime dt);
    void stopTimeChanged(QDateTime dt);
    void eCheckedChanged(bool checked);
    void hCheckedChanged(bool checked);
    void setProcParams();

private:
    void setup();
    void updateProcessButton();
    void updateDuration();
    QVariant recData(int column, int role = Qt::DisplayRole) const;
    QVariant chanData(const QString& tag, int column) const;
    QModelIndex channelIndex(const QString& tag) const;
    QCheckBox* boxOfTag(const QString& tag) const;
    QStringList sortedTags() const;

    Ui_DialogPNTSetup* ui;
    ProcParams m_params;
    QAbstractItemModel* m_model;
    QPersistentModelIndex m_recording;
    CalibrationModel* m_calibrations;
    QDateTime m_recStart;
    QDateTime m_recStop;
    QDateTime m_start;
    QDateTime m_stop;
    int m_checkedE = 0;
    int m_checkedH = 0;
    int m_recordingMinutes = 0;
    LayoutMode m_mode;
};
