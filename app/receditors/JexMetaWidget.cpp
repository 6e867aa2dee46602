#include "receditors/JexMetaWidget.h"

#include "common/ChannelDataCols.h"
#include "receditors/RecordingDataWidgetMapper.h"

using namespace ChannelDataCols;

void JexMetaWidget::setup(RecordingProxyModel* model, SensorProxyModel* sensors, CalibrationModel* calibrations) {
    recordingModel = model;
    setSensorModel(sensors);
    calibrationModel = calibrations;
}

void JexMetaWidget::setDataWidgetMapper(RecordingDataWidgetMapper* m) { mapper = m; }

QList<ChanTablePanel::Field> JexMetaWidget::fields() const {
    return {{ChanOn, ChanOn, tr("On"), Field::Check, false},
            {ChanSensorSerial, ChanSensorSerial, tr("Serial"), Field::Integer, true}};
}
