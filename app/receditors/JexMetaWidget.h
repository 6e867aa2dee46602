#pragma once

#include "receditors/ChanMetaWidget.h"

#include <QPersistentModelIndex>

#include <memory>

namespace Ui {
class JexMetaWidget;
}
class CalibrationModel;
class QDoubleSpinBox;
class RecordingDataWidgetMapper;
class WireModel;

// A transmitter-current (JEX) recording: the transmitter dipole of a CSAMT survey or the loop,
// current and ramp time of a TDEM survey (recording fields, bound through the layout form's
// recording mapper), and the current sensor of channel C1 (bound through a mapper of its own).
// It has no channel rows; it sits on the channel panel base so the form treats all panels alike.
class JexMetaWidget : public ChanMetaWidget {
    Q_OBJECT
public:
    explicit JexMetaWidget(QWidget* parent = nullptr);
    ~JexMetaWidget() override;

    void setup(RecordingProxyModel* recordings, SensorProxyModel* sensors, CalibrationModel* calibrations);
    void setDataWidgetMapper(RecordingDataWidgetMapper* mapper);
    using ChanMetaWidget::setDataWidgetMapper;

    void loadRecordingData(const QModelIndex& recording) override;
    void applyEventFilter() override;
    void show() override { QWidget::show(); }
    void resize(int count) override { setVisible(count > 0); }
    using QWidget::resize;
    void submitChanges() override;
    void revertChanges() override;
    void clearData() override;

    void refreshTDEMMetadataWarnings();
    QDataWidgetMapper* channelMapper() const { return chanMapper; }
    WireModel* wireModel() const { return wires; }

public slots:
    void refreshSensorCalBtns();
    void jexDataChanged();

signals:
    void calButtonPressed(int serialNum);
    void refreshTDEMProcessSite(QString recID);

private:
    void wireSizeChosen(int index);
    void showPreRampTime(double microseconds);
    // Usual ranges of the recording-field boxes, widened to hold the row's stored values so a
    // save writes back exactly what it read.
    void fitRanges(const QModelIndex& recording, double rampTimeMax);

    std::unique_ptr<Ui::JexMetaWidget> ui;
    QDataWidgetMapper* chanMapper = nullptr;
    CalibrationModel* calibrationModel = nullptr;
    WireModel* wires = nullptr;
    QPersistentModelIndex currentRecording;
    // The wire size the last load found stored (after the default it writes itself).
    QString loadedWireSize;
    bool loading = false;
};
