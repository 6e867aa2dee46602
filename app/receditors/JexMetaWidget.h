#pragma once

#include "receditors/ChanTablePanel.h"

class CalibrationModel;
class RecordingDataWidgetMapper;

// The transmitter (JEX) recording's current channel: sensor and serial.
class JexMetaWidget : public ChanTablePanel {
    Q_OBJECT
public:
    using ChanTablePanel::ChanTablePanel;

    void setup(RecordingProxyModel* model, SensorProxyModel* sensors, CalibrationModel* calibrations);
    void setDataWidgetMapper(RecordingDataWidgetMapper* mapper);
    using ChanMetaWidget::setDataWidgetMapper;

public slots:
    void refreshSensorCalBtns() {}

signals:
    void calButtonPressed(int serialNum);
    void refreshTDEMProcessSite(QString recID);

protected:
    QList<Field> fields() const override;
    bool servesRecording(RecordingType type) const override { return type == REC_TYPE_JEX; }
    int channelType() const override { return -1; }

private:
    CalibrationModel* calibrationModel = nullptr;
};
