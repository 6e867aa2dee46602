/*
 * Holds the behaviour the CSAMT and TDEM prompts share. Each derived form passes its widgets to
 * initCommon, which restores the last survey name, time zone, driver and transmitter from
 * QSettings and connects the lists. Picking a driver roots the transmitter combo at that driver's
 * rows in the transmitter proxy. Picking a transmitter looks up its current-sensor name. The write
 * helpers then copy the chosen values into a ConfigTreeModel, with writeSchedule also setting the
 * record count in the shared schedule header.
 */
#include "configeditor/TechniquePrompt.h"

#include "calibration/SensorProxyModel.h"
#include "calibration/TransmitterModel.h"
#include "calibration/TxProxyModel.h"
#include "configeditor/TimezoneMenu.h"
#include "receiverconfig/ConfigMetaItem.h"
#include "receiverconfig/ConfigTreeModel.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>

namespace {
constexpr int kDriverTypeColumn = 0;
constexpr int kNameColumn = 2;
constexpr int kSensorColumn = 6;

// The row of a list whose text is the name the proxy gives `id` among the rows under `parent`.
int rowOfId(const QAbstractItemModel* model, const QModelIndex& parent, int id, const QComboBox* list) {
    for (int row = 0; row < model->rowCount(parent); ++row)
        if (model->index(row, kDriverTypeColumn, parent).data().toInt() == id)
            return list->findText(model->index(row, kNameColumn, parent).data().toString());
    return -1;
}
} // namespace

TechniquePrompt::TechniquePrompt(int baseSampleRate, QWidget* parent) : QDialog(parent) {
    // 522 little-endian, the rate, and one second per enabled record in a cycle.
    header.fixed0 = 0x0A;
    header.fixed1 = 0x02;
    header.sampleRate = static_cast<uint32_t>(baseSampleRate);
    // The record count is filled in later, by writeSchedule.
    header.gapSeconds = 1;
}

TechniquePrompt::~TechniquePrompt() = default;

QMenu* TechniquePrompt::initTzMenu() {
    auto* menu = new QMenu(this);
    tzGroup = new QActionGroup(this);
    // An exclusive group leaves exactly one zone checked.
    tzGroup->setExclusive(true);
    TimezoneMenu::populate(timezones, menu, tzGroup);
    menu->setStyleSheet(QStringLiteral("QMenu { menu-scrollable: 1; }"));
    return menu;
}

void TechniquePrompt::selectTimezone(int index) {
    const QList<QAction*> actions = tzGroup->actions();
    // An index outside the action list is ignored, leaving the button as it was.
    if (index < 0 || index >= actions.size())
        return;
    actions.at(index)->setChecked(true);
    common.timezoneButton->setText(actions.at(index)->text());
    // writeHead reads this "idx" property to find the zone.
    common.timezoneButton->setProperty("idx", index);
}

void TechniquePrompt::initCommon(const CommonWidgets& widgets, quint64 techniqueMask) {
    common = widgets;
    QSettings settings;
    settings.beginGroup(QStringLiteral("ConfigModel"));
    // A survey name is restored only when one was stored.
    if (settings.contains(QStringLiteral("surveyName")))
        common.projectName->setText(settings.value(QStringLiteral("surveyName")).toString());

    // Item 0 stands for 60 Hz and item 1 for 50 Hz; powerLineFrequency reads this data.
    common.powerLine->setItemData(0, 60, Qt::UserRole);
    common.powerLine->setItemData(1, 50, Qt::UserRole);

    common.timezoneButton->setMenu(initTzMenu());
    int zone = -1;
    if (settings.contains(QStringLiteral("timezone"))) {
        const QString stored = settings.value(QStringLiteral("timezone")).toString();
        // A stored zone is matched first by its label and then by its zone id; with no match the
        // list's default zone is used.
        zone = timezones.labels.indexOf(stored);
        if (zone < 0)
            zone = timezones.tzIds.indexOf(stored);
    }
    selectTimezone(zone < 0 ? timezones.defaultIndex : zone);

    txModel = new TransmitterModel(this);
    txProxy = new TxProxyModel(txModel, this);
    txProxy->setTechniqueFilter(techniqueMask, true);
    common.driver->setModel(txProxy);
    common.driver->setModelColumn(kNameColumn);
    // The driver is set to row 0 before updateTxOptions so the transmitter list has a root to
    // show.
    common.driver->setCurrentIndex(0);
    common.transmitter->setModel(txProxy);
    common.transmitter->setModelColumn(kNameColumn);
    updateTxOptions();

    if (settings.contains(QStringLiteral("transmitterDriverType"))) {
        const int row = rowOfId(txProxy, QModelIndex(), settings.value(QStringLiteral("transmitterDriverType")).toInt(),
                                common.driver);
        if (row >= 0) {
            common.driver->setCurrentIndex(row);
            // Re-roots the transmitter list under the restored driver, so the transmitter lookup
            // below searches that driver's rows.
            updateTxOptions();
        }
    }
    if (settings.contains(QStringLiteral("transmitterType"))) {
        const int row = rowOfId(txProxy, common.transmitter->rootModelIndex(),
                                settings.value(QStringLiteral("transmitterType")).toInt(), common.transmitter);
        if (row >= 0)
            common.transmitter->setCurrentIndex(row);
    }
    settings.endGroup();

    // Created only after the lists are set up; until then setTxSensorName returns early.
    sensorProxy = new SensorProxyModel(&sensorModel, this);
    // Called directly because the index-change connections below are not made yet.
    setTxSensorName(common.transmitter->currentIndex());

    // Keeps the button text and its "idx" in step with a zone the user picks from the menu.
    connect(tzGroup, &QActionGroup::triggered, this, [this](QAction* action) {
        common.timezoneButton->setText(action->text());
        common.timezoneButton->setProperty("idx", tzGroup->actions().indexOf(action));
    });
    connect(common.driver, qOverload<int>(&QComboBox::currentIndexChanged), this, &TechniquePrompt::updateTxOptions);
    connect(common.transmitter, qOverload<int>(&QComboBox::currentIndexChanged), this, &TechniquePrompt::setTxSensorName);
}

void TechniquePrompt::updateTxOptions() {
    const QModelIndex driver = txProxy->index(common.driver->currentIndex(), 0, common.driver->rootModelIndex());
    // The transmitter combo then lists the chosen driver's children and starts at the first of
    // them.
    common.transmitter->setRootModelIndex(driver);
    common.transmitter->setCurrentIndex(0);
}

void TechniquePrompt::setTxSensorName(int index) {
    if (!sensorProxy)
        return;
    const QModelIndex row = txProxy->index(index, kSensorColumn, common.transmitter->rootModelIndex());
    if (!row.isValid()) {
        common.sensorName->clear();
        return;
    }
    // Column 6 of the transmitter row holds a sensor id, which is looked up in column 1 of the
    // sensor proxy for the label.
    common.sensorName->setText(sensorProxy->dataAtSensorID(row.data().toInt(), 1, Qt::DisplayRole).toString());
}

int TechniquePrompt::chosenTransmitterType() const {
    const QModelIndex row = txProxy->index(common.transmitter->currentIndex(), kDriverTypeColumn, common.transmitter->rootModelIndex());
    // Returns -1 when the transmitter combo has no current row under its driver.
    return row.isValid() ? row.data().toInt() : -1;
}

int TechniquePrompt::chosenDriverId() const {
    const QModelIndex row = txProxy->index(common.driver->currentIndex(), kDriverTypeColumn, common.driver->rootModelIndex());
    return row.isValid() ? row.data().toInt() : -1;
}

int TechniquePrompt::powerLineFrequency() const {
    return common.powerLine->currentData(Qt::UserRole).toInt();
}

void TechniquePrompt::writeHead(ConfigTreeModel* model, int technique) const {
    const int zone = common.timezoneButton->property("idx").toInt();
    model->setData(model->getMetaIndex(ConfigMetaItem::SurveyTechnique), technique);
    model->setData(model->getMetaIndex(ConfigMetaItem::SurveyName), common.projectName->text());
    model->setData(model->getMetaIndex(ConfigMetaItem::PowerlineFilter), powerLineFrequency());
    model->setData(model->getMetaIndex(ConfigMetaItem::TimeZoneName), timezones.getTz(zone));
    model->setData(model->getMetaIndex(ConfigMetaItem::UtcOffset), timezones.getOffset(zone));
}

void TechniquePrompt::writeSchedule(ConfigTreeModel* model, const std::vector<txScheduleRecord_t>& records,
                                    const QVector<bool>& mask) {
    // The count is cast to 8 bits, so the header counts only the low byte of the record count.
    header.recordCount = static_cast<uint8_t>(records.size());
    model->setData(model->getMetaIndex(ConfigMetaItem::TxScheduleHeader), QVariant::fromValue(header));
    model->setData(model->getMetaIndex(ConfigMetaItem::TxScheduleRecords), QVariant::fromValue(records));
    model->setData(model->getMetaIndex(ConfigMetaItem::TxScheduleEnabled), QVariant::fromValue(mask));
}

void TechniquePrompt::writeTransmitter(ConfigTreeModel* model) const {
    model->setData(model->getMetaIndex(ConfigMetaItem::TransmitterType), chosenTransmitterType());
    model->setData(model->getMetaIndex(ConfigMetaItem::TransmitterSerial), common.txSerial->value());
}

void TechniquePrompt::writeSensorAndDriver(ConfigTreeModel* model) const {
    model->setData(model->getMetaIndex(ConfigMetaItem::TxSensorSerial), common.sensorSerial->value());
    model->setData(model->getMetaIndex(ConfigMetaItem::TransmitterDriverType), chosenDriverId());
}
