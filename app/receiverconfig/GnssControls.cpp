/*
 * Ties three constellation check boxes to meta columns of a ConfigTreeModel. Each toggle writes 0
 * or 1 through setGNSSValue. setModel stores the model and calls loadSettings, which checks a box
 * only when its column holds exactly 1. Until a model is bound, neither direction does anything.
 */
#include "receiverconfig/GnssControls.h"

#include "receiverconfig/ConfigMetaItem.h"
#include "receiverconfig/ConfigMetaTypes.h"
#include "receiverconfig/ConfigTreeModel.h"

#include "ui_GnssControls.h"

#include <QVector>
#include <utility>

namespace {
// The boxes in loading order with the meta column each one shows.
QVector<std::pair<QCheckBox*, int>> boxesOf(const Ui::GnssControls* ui) {
    return {{ui->gps_chk, ConfigMetaItem::GnssGps},
            {ui->beidou_chk, ConfigMetaItem::GnssBeiDou},
            {ui->galileo_chk, ConfigMetaItem::GnssGalileo}};
}
} // namespace

GnssControls::GnssControls(QWidget* parent) : QWidget(parent), ui(new Ui::GnssControls) {
    ui->setupUi(this);
    // Each box writes its state on every toggle, those caused by loadSettings included.
    for (const auto& [box, column] : boxesOf(ui)) {
        // A lambda cannot capture a structured binding before C++20, so the column is first copied
        // into a plain local.
        const int at = column;
        connect(box, &QCheckBox::toggled, this, [this, at](bool checked) { setGNSSValue(at, int(checked)); });
    }
}

GnssControls::~GnssControls() {
    delete ui;
}

void GnssControls::setModel(ConfigTreeModel* configModel) {
    model = configModel;
    loadSettings();
}

void GnssControls::loadSettings() {
    if (!model)
        return;
    for (const auto& [box, column] : boxesOf(ui))
        box->setChecked(configValueToInt(model->data(model->getMetaIndex(column), Qt::DisplayRole)) == 1);
}

void GnssControls::setGNSSValue(int column, int value) {
    if (!model)
        return;
    model->setData(model->getMetaIndex(column), QVariant(value), Qt::DisplayRole);
}
