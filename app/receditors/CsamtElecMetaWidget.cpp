#include "receditors/CsamtElecMetaWidget.h"

#include "common/ChannelDataCols.h"

#include <QLayout>
#include <QPushButton>

using namespace ChannelDataCols;

CsamtElecMetaWidget::CsamtElecMetaWidget(QWidget* parent) : ChanMetaWidget(parent) {
    editStationsBtn = new QPushButton(tr("Edit Stations"), this);
    editStationsBtn->setObjectName(QStringLiteral("editStationsBtn"));
    layout()->addWidget(editStationsBtn);
    connect(editStationsBtn, &QPushButton::clicked, this, &CsamtElecMetaWidget::openProjectSettingsRequested);
}

QList<ChanMetaWidget::Field> CsamtElecMetaWidget::fields() const {
    return {{ChanOn, ChanOn, tr("On"), Field::Check, false},
            {ChanDipoleName, ChanDipoleName, tr("Station"), Field::Text, false},
            {ChanDipoleLength, ChanDipoleLength, tr("Length [m]"), Field::Number, false},
            {ChanPolarityInverted, ChanPolarityInverted, tr("Inverted"), Field::Check, true}};
}

bool CsamtElecMetaWidget::validateELines() const {
    for (const QString& tag : rowTags) {
        if (shown[tag][ChanOn].toBool() && !(shown[tag][ChanDipoleLength].toDouble() > 0.0))
            return false;
    }
    return true;
}

void CsamtElecMetaWidget::hideEditStations() { editStationsBtn->hide(); }

void CsamtElecMetaWidget::valueEdited(const QString& tag, const Field& field) {
    if (field.column == ChanPolarityInverted)
        emit stationPolarityChanged(tag);
}
