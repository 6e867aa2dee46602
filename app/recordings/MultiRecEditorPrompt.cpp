/*
 * Collects the field values for one batch edit. setMode picks the page that matches the editor
 * mode. getData asks one insertData overload per widget, and each adds a value under its column
 * number only when that widget is enabled itself. The sensor chooser is filled from a SensorModel
 * owned by the dialog through a SensorProxyModel, and the radio buttons carry the ItemStatus that
 * the button-group overload reads.
 */
#include "recordings/MultiRecEditorPrompt.h"

#include "ui_MultiRecEditorPrompt.h"

#include "calibration/SensorModel.h"
#include "calibration/SensorProxyModel.h"
#include "common/ChannelDataCols.h"
#include "common/ItemStatus.h"
#include "common/RecordingDataCol.h"

#include "vtlib/base/SensorType.h"

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

MultiRecEditorPrompt::MultiRecEditorPrompt(QWidget* parent)
    : QDialog(parent), ui(new Ui::MultiRecEditorPrompt), m_sensorModel(new SensorModel()),
      m_sensorProxy(new SensorProxyModel(m_sensorModel, this)) {
    ui->setupUi(this);
    // The model is created without a parent in the initializer list and parented here, so the
    // dialog deletes it.
    m_sensorModel->setParent(this);
    m_sensorProxy->requiresCalibration(false, true);
    ui->sensorType->setModel(m_sensorProxy);
    ui->sensorType->setModelColumn(SensorModel::SensorCommercialName);
    ui->sensorType->setCurrentIndex(0);
    // These properties are read by the QButtonGroup overload of insertData to turn the checked
    // button into a status value.
    ui->radioApproved->setProperty("status", static_cast<int>(ITEM_APPROVED));
    ui->radioRejected->setProperty("status", static_cast<int>(ITEM_REJECTED));
    ui->radioUnapproved->setProperty("status", static_cast<int>(ITEM_UNAPPROVED));
}

MultiRecEditorPrompt::~MultiRecEditorPrompt() {
    delete ui;
}

void MultiRecEditorPrompt::setMode(int mode) {
    ui->stackedWidget->setCurrentIndex(mode);
}

// Electric and magnetic widgets share the polarity and azimuth keys. QMap::insert overwrites, so
// if both were enabled, the magnetic values inserted later would win.
QMap<int, QVariant> MultiRecEditorPrompt::getData() const {
    QMap<int, QVariant> values;
    insertData(ui->surveyName, &values, RC::SurveyName);
    insertData(ui->operators, &values, RC::Operators);
    insertData(ui->company, &values, RC::CompanyName);
    insertData(ui->declination, &values, RC::Declination);
    insertData(ui->posDist, &values, CC::ChanDipoleLengthPos);
    insertData(ui->negDist, &values, CC::ChanDipoleLengthNeg);
    insertData(ui->isElecInverted, &values, CC::ChanPolarityInverted);
    insertData(ui->elecAzimuth, &values, CC::ChanAzimuth);
    insertData(ui->sensorType, &values, CC::ChanSensorTypeIdx);
    insertData(ui->sensorSerial, &values, CC::ChanSensorSerial);
    insertData(ui->isMagInverted, &values, CC::ChanPolarityInverted);
    insertData(ui->magAzimuth, &values, CC::ChanAzimuth);
    insertData(ui->buttonGroup, &values, RC::SiteStatus);
    return values;
}

// A widget counts only when it is enabled itself (its check box ticked); a hidden page's
// widgets stay disabled, so only the shown page contributes.
void MultiRecEditorPrompt::insertData(const QLineEdit* widget, QMap<int, QVariant>* map, int column) {
    // isEnabledTo(parent) looks only at the widget's own enabled flag and ignores whether the page
    // holding it is disabled.
    if (widget->isEnabledTo(widget->parentWidget()))
        map->insert(column, widget->text());
}

void MultiRecEditorPrompt::insertData(const QDoubleSpinBox* widget, QMap<int, QVariant>* map, int column) {
    if (widget->isEnabledTo(widget->parentWidget()))
        map->insert(column, widget->value());
}

void MultiRecEditorPrompt::insertData(const QCheckBox* widget, QMap<int, QVariant>* map, int column) {
    if (widget->isEnabledTo(widget->parentWidget()))
        map->insert(column, widget->isChecked());
}

void MultiRecEditorPrompt::insertData(const QComboBox* widget, QMap<int, QVariant>* map, int column) {
    if (!widget->isEnabledTo(widget->parentWidget()))
        return;
    bool ok = false;
    const int type = widget->currentData(Qt::UserRole).toInt(&ok);
    // The item's user data is stored when it is a valid sensor type index. Missing data, or an
    // index below zero or at or past SENSOR_TYPE_COUNT, stores 0 instead.
    map->insert(column, ok && type >= 0 && type < SENSOR_TYPE_COUNT ? type : 0);
}

void MultiRecEditorPrompt::insertData(const QSpinBox* widget, QMap<int, QVariant>* map, int column) {
    if (widget->isEnabledTo(widget->parentWidget()))
        map->insert(column, widget->value());
}

void MultiRecEditorPrompt::insertData(const QButtonGroup* group, QMap<int, QVariant>* map, int column) {
    const QList<QAbstractButton*> buttons = group->buttons();
    // The whole group counts as enabled or disabled by its first button; an empty group
    // contributes nothing.
    if (buttons.isEmpty() || !buttons.front()->isEnabledTo(buttons.front()->parentWidget()))
        return;
    const QAbstractButton* checked = group->checkedButton();
    // With no button checked, the value stored is ITEM_UNAPPROVED.
    map->insert(column, checked ? checked->property("status").toInt() : static_cast<int>(ITEM_UNAPPROVED));
}
