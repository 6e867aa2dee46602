#pragma once

#include "receditors/ChanMetaWidget.h"

class CalibrationModel;
class QPushButton;

// Magnetic channels of MT and CSAMT recordings: sensor type and serial number, a calibration
// button per row, and for CSAMT the choice of the recording that gives the magnetic field.
class MagMetaWidget : public ChanMetaWidget {
    Q_OBJECT
public:
    enum Column { SensorCol = 2, SerialCol = 4 };

    explicit MagMetaWidget(QWidget* parent = nullptr);

    void setCalibrationModel(CalibrationModel* model) { calibrationModel = model; }
    void setLayoutMode(LayoutMode mode) override;
    void loadRecordingData(const QModelIndex& recording) override;

public slots:
    void refreshSensorCalBtns();

signals:
    void calButtonPressed(int serialNum);
    void sensorTypeChanged(QString tag);
    void sensorSerialChanged();
    void magSourceChanged();

protected:
    QList<Field> fields() const override;
    bool servesRecording(RecordingType type) const override { return type == REC_TYPE_MT || type == REC_TYPE_CSAMT; }
    int channelType() const override { return 1; }
    void valueEdited(const QString& tag, const Field& field) override;
    void decorateRow(int row, const QString& tag) override;

private:
    CalibrationModel* calibrationModel = nullptr;
    QPushButton* magSourceBtn = nullptr;
};
