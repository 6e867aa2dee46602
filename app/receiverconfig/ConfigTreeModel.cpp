/*
 * A Qt item model over a ConfigTreeItem tree whose root has four fixed children: meta, receiver
 * panel, schedule type and network. The schedule node holds one recording per row, and each
 * recording holds an electric bank of five channels at row 0 and magnetic banks of three channels
 * at rows 1 and 2. Each index carries its node as its internal pointer, and a channel is found by
 * tag through channelRows, which appendChannelBanks fills. Layout columns written to one channel
 * are copied into the same channel of every recording, and each successful write emits the
 * argument-less dataChanged. The constructor builds the tree before restoring a few meta values
 * from QSettings, and the destructor writes values back when saveOnDestroy is set.
 */
#include "receiverconfig/ConfigTreeModel.h"

#include "receiverconfig/ChannelBankItem.h"
#include "receiverconfig/ChannelSettingsItem.h"
#include "receiverconfig/ConfigMetaItem.h"
#include "receiverconfig/ConfigMetaTypes.h"
#include "receiverconfig/ConfigNetItem.h"
#include "receiverconfig/ElectricChannelSettingsItem.h"
#include "receiverconfig/MagneticChannelSettingsItem.h"
#include "receiverconfig/ReceiverPanelItem.h"
#include "receiverconfig/ScheduleDataItem.h"
#include "receiverconfig/ScheduleTypeItem.h"

#include "vtlib/base/SensorType.h"

#include <QRegularExpression>
#include <QSettings>

namespace {
// columnCount reports this for every node; a column a node never set reads as an invalid QVariant.
constexpr int MODEL_COLUMNS = 20;
// These four rows match the insertion order in populateTree, and scheduleNode and the get*Index
// helpers rely on it.
constexpr int META_ROW = 0;
constexpr int RECEIVER_ROW = 1;
constexpr int SCHEDULE_ROW = 2;
constexpr int NETWORK_ROW = 3;
constexpr int ELECTRIC_CHANNELS = 5;
constexpr int MAGNETIC_CHANNELS = 6;
// H1 to H3 form magnetic bank 0 at recording row 1, and H4 to H6 form bank 1 at row 2.
constexpr int CHANNELS_PER_MAGNETIC_BANK = 3;
const char* const SETTINGS_GROUP = "ConfigModel";

// The pattern admits E1 to E8 and H1 to H6, but only tags that channelRows also lists resolve,
// which are E1 to E5 and H1 to H6.
bool isTag(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^(E[1-8]|H[1-6])$"));
    return pattern.match(text).hasMatch();
}

bool isChannel(const ConfigTreeItem* node) {
    return node->getItemType() == ConfigTreeItem::ElectricChannel ||
           node->getItemType() == ConfigTreeItem::MagneticChannel;
}

// A sensor type the catalogue has no row for reads as "Unknown" (0), before any row is read.
int sensorTypeOrUnknown(const QVariant& value) {
    bool ok = false;
    const int type = configValueToInt(value, &ok);
    return ok && type >= 0 && type < SENSOR_TYPE_COUNT ? type : 0;
}

QString hoursText(double hours) {
    // For example, 1.0 gives "1.00 hour", while 2.5 and 0 give "2.50 hours" and "0.00 hours".
    return QString::number(hours, 'f', 2) + QStringLiteral(" hour") + (hours == 1.0 ? "" : "s");
}
} // namespace

// Meta types are registered before any node stores them, and the tree must exist before
// loadSettings writes through getMetaIndex.
ConfigTreeModel::ConfigTreeModel(QObject* parent) : QAbstractItemModel(parent) {
    registerConfigMetaTypes();
    rootItem = new ConfigTreeItem(ConfigTreeItem::Root, nullptr);
    populateTree();
    loadSettings();
}

ConfigTreeModel::~ConfigTreeModel() {
    // saveSettings reads the tree, so it must run before the root is deleted.
    saveSettings();
    delete rootItem;
}

ConfigTreeItem* ConfigTreeModel::nodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<ConfigTreeItem*>(index.internalPointer()) : nullptr;
}

ConfigTreeItem* ConfigTreeModel::scheduleNode() const {
    return rootItem->child(SCHEDULE_ROW);
}

// Every column of a row points at the same node, so the column only selects which stored entry
// data() reads.
QModelIndex ConfigTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0)
        return QModelIndex();
    ConfigTreeItem* parentNode = parent.isValid() ? nodeOf(parent) : rootItem;
    if (!parentNode || row >= parentNode->childCount())
        return QModelIndex();
    return createIndex(row, column, parentNode->child(row));
}

// The parent's row comes from childNumber, with column 0 as the tree rule requires. A top-level
// node's parent is the root, which has no index.
QModelIndex ConfigTreeModel::parent(const QModelIndex& index) const {
    ConfigTreeItem* node = nodeOf(index);
    if (!node)
        return QModelIndex();
    ConfigTreeItem* parentNode = node->parent();
    if (!parentNode || parentNode == rootItem)
        return QModelIndex();
    return createIndex(parentNode->childNumber(), 0, parentNode);
}

int ConfigTreeModel::rowCount(const QModelIndex& parent) const {
    // Tree rule: only column 0 has children.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    ConfigTreeItem* node = parent.isValid() ? nodeOf(parent) : rootItem;
    return node ? node->childCount() : 0;
}

int ConfigTreeModel::columnCount(const QModelIndex&) const {
    return MODEL_COLUMNS;
}

QVariant ConfigTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    // Display and edit roles both return the raw stored value.
    return nodeOf(index)->data(index.column());
}

// The role is ignored, and any valid index is written and reported as true.
bool ConfigTreeModel::setData(const QModelIndex& index, const QVariant& value, int) {
    ConfigTreeItem* node = nodeOf(index);
    if (!node)
        return false;
    const int column = index.column();
    // These columns describe the sensor and layout rather than one recording.
    const bool sharedColumn =
        (column >= ChannelSettingsItem::Length1 && column <= ChannelSettingsItem::SensorSerial) ||
        column == ChannelSettingsItem::BankShared;

    if (isChannel(node) && sharedColumn) {
        // These columns describe the layout, not one recording: keep them equal everywhere.
        const QString tag = node->data(ChannelSettingsItem::Tag).toString();
        // Computed for every column but used only for SensorTypeId, where a type outside the
        // catalogue is stored as 0.
        const int sensorType = sensorTypeOrUnknown(value);
        const QVariant stored = column == ChannelSettingsItem::SensorTypeId ? QVariant(sensorType) : value;
        const int recordings = scheduleNode()->childCount();
        for (int i = 0; i < recordings; ++i) {
            // A recording that lacks the channel yields an invalid index and a null node, so it is
            // skipped.
            ConfigTreeItem* channel = nodeOf(getChannelSettingsIndex(i, tag, 0));
            if (!channel)
                continue;
            ConfigTreeItem* bank = channel->parent();
            // The channel's current BankShared flag decides where the value goes. LineLength
            // always lives on the bank.
            if (channel->data(ChannelSettingsItem::BankShared).toBool() ||
                column == ChannelSettingsItem::LineLength) {
                bank->setData(column, stored);
            } else if (column == ChannelSettingsItem::SensorTypeId) {
                // A three-axis sensor covers the whole bank, so its type goes to the bank and the
                // channel is marked shared.
                const QModelIndex axis = sensorModel.index(sensorType, SensorModel::SensorAxisType);
                if (axis.data().value<AxisType>() == AXIS_TYPE_THREE) {
                    bank->setData(column, stored);
                    channel->setData(ChannelSettingsItem::BankShared, true);
                } else {
                    channel->setData(column, stored);
                }
            } else {
                channel->setData(column, stored);
            }
        }
    } else if (isChannel(node) && column == ChannelSettingsItem::Enabled &&
               node->data(ChannelSettingsItem::BankShared).toBool()) {
        // On a bank-shared channel, Enabled is written to the bank so the whole bank switches
        // together.
        node->parent()->setData(column, value);
    } else {
        node->setData(column, value);
    }
    emit dataChanged();
    return true;
}

// Removes the single node at `row` under a valid parent. An invalid parent stands for the root and
// returns false, so the four fixed nodes stay.
bool ConfigTreeModel::removeRows(int row, int, const QModelIndex& parent) {
    ConfigTreeItem* node = nodeOf(parent);
    if (!node || row < 0 || row >= node->childCount())
        return false;
    // Children hang on column 0 (rowCount gives 0 elsewhere), so the removal must be announced
    // against that column.
    const QModelIndex parentInColumn0 = parent.column() == 0 ? parent : parent.sibling(parent.row(), 0);
    beginRemoveRows(parentInColumn0, row, row);
    node->removeChild(row);
    endRemoveRows();
    return true;
}

QModelIndex ConfigTreeModel::getMetaIndex(int column) const {
    return index(META_ROW, column);
}

QModelIndex ConfigTreeModel::getReceiverIndex(int column) const {
    return index(RECEIVER_ROW, column);
}

QModelIndex ConfigTreeModel::getScheduleIndex(int column) const {
    return index(SCHEDULE_ROW, column);
}

QModelIndex ConfigTreeModel::getNetworkIndex(int column) const {
    return index(NETWORK_ROW, column);
}

// The schedule node's column-0 index is the parent of every recording.
QModelIndex ConfigTreeModel::getScheduledItemIndex(int row, int column) const {
    return index(row, column, getScheduleIndex(0));
}

QModelIndex ConfigTreeModel::getChannelSettingsIndex(int scheduleRow, const QString& tag, int column) const {
    if (!isTag(tag) || !channelRows.contains(tag))
        return QModelIndex();
    // An invalid parent would stand for the root, so every step must exist.
    const QModelIndex recording = index(scheduleRow, column, getScheduleIndex(0));
    if (!recording.isValid())
        return QModelIndex();
    // For example, "H5" gives (5 - 1) / 3 + 1 = 2, "H3" gives 1, and any E tag gives the electric
    // bank at 0.
    const int bankRow = tag.startsWith('H') ? (tag.mid(1).toInt() - 1) / CHANNELS_PER_MAGNETIC_BANK + 1 : 0;
    const QModelIndex bank = index(bankRow, 0, recording);
    if (!bank.isValid())
        return QModelIndex();
    // channelRows gives the row inside the bank: E1 to E5 map to 0 to 4, and H4 maps to 0.
    return index(channelRows.value(tag), column, bank);
}

QVariant ConfigTreeModel::getChannelData(int scheduleRow, const QString& tag, int column) const {
    return data(getChannelSettingsIndex(scheduleRow, tag, column), Qt::DisplayRole);
}

bool ConfigTreeModel::setChannelData(int scheduleRow, const QString& tag, int column, const QVariant& value) {
    bool ok = setData(getChannelSettingsIndex(scheduleRow, tag, column), value);
    // A new sensor type also sets its catalogue name and the bank-sharing flag of its axis type.
    // Each goes through setData, so all recordings follow, and the result is true only if all
    // three writes succeed.
    if (column == ChannelSettingsItem::SensorTypeId) {
        const int type = sensorTypeOrUnknown(value);
        const QString name = sensorModel.index(type, SensorModel::SensorCommercialName).data().toString();
        const bool threeAxis =
            sensorModel.index(type, SensorModel::SensorAxisType).data().value<AxisType>() == AXIS_TYPE_THREE;
        const bool nameOk =
            setData(getChannelSettingsIndex(scheduleRow, tag, ChannelSettingsItem::SensorName), name);
        const bool sharedOk =
            setData(getChannelSettingsIndex(scheduleRow, tag, ChannelSettingsItem::BankShared), threeAxis);
        ok = ok && nameOk && sharedOk;
    }
    return ok;
}

// Counts H1 to H<count> that are enabled in the first recording. A tag beyond H6 gives an invalid
// index, which reads as false.
int ConfigTreeModel::getTotalMagEnabled() {
    const int count = data(getReceiverIndex(ReceiverPanelItem::MagneticChannelCount)).toInt();
    int enabled = 0;
    for (int k = 1; k <= count; ++k)
        if (getChannelData(0, QStringLiteral("H%1").arg(k), ChannelSettingsItem::Enabled).toBool())
            ++enabled;
    return enabled;
}

QString ConfigTreeModel::getScheduleDuration(const QDateTime& start, const QDateTime& stop) const {
    bool ok = false;
    // An unreadable schedule type is handled as NotSet and gives "---".
    const int type = configValueToInt(data(getScheduleIndex(ScheduleTypeItem::ScheduleType)), &ok);
    double hours = start.secsTo(stop) / 3600.0;
    switch (ok ? type : NotSet) {
    case Auto:
    case Single:
        return QString::number(hours, 'f', 2) + QStringLiteral(" hour(s)");
    // For example, 20:00 to 02:00 on the next day but one is 30 hours and gives "6.00 hours",
    // while 22:00 to 02:00 on the same date is -20 and gives 4.
    case Daily:
        if (hours < 0)
            hours += 24;
        while (hours > 24)
            hours -= 24;
        return hoursText(hours);
    case Weekly: {
        // Time of day and weekday only: a weekly schedule repeats whatever the dates are.
        const QTime from = start.time();
        const QTime to = stop.time();
        // For example, Friday 20:00 to Monday 08:00 gives hours = -12 and days = 1 - 5 + 7 = 3,
        // which yields "60.00 hours".
        hours = (to.minute() + (to.hour() - from.hour()) * 60 - from.minute()) / 60.0;
        int days = stop.date().dayOfWeek() - start.date().dayOfWeek();
        if (days < 0 || (days == 0 && hours < 0))
            days += 7;
        return hoursText(hours + 24.0 * days);
    }
    default:
        return QStringLiteral("---");
    }
}

// Returns the first row whose start is later than `start`. An equal start goes after the existing
// rows, and rows without a start are never chosen, so for starts [none, 08:00, 10:00] a 09:00
// recording gets row 2.
int ConfigTreeModel::getScheduleInsertionPoint(const QDateTime& start) const {
    ConfigTreeItem* schedules = scheduleNode();
    const int count = schedules->childCount();
    for (int row = 0; row < count; ++row) {
        // A recording without start (the default one) is earlier than any start.
        const QDateTime rowStart = schedules->child(row)->data(ScheduleDataItem::Start).toDateTime();
        if (rowStart.isValid() && (!start.isValid() || rowStart > start))
            return row;
    }
    return count;
}

ConfigTreeItem* ConfigTreeModel::addScheduledItem(const QString& name, const QDateTime& start,
                                                  const QDateTime& stop, bool withDuration,
                                                  const QModelIndex& copyFrom) {
    ConfigTreeItem* schedules = scheduleNode();
    const int row = getScheduleInsertionPoint(start);
    // The number is the count before insertion, not the row the recording takes.
    const int number = schedules->childCount();
    const QString duration = withDuration ? getScheduleDuration(start, stop) : QStringLiteral("---");

    ConfigTreeItem* node = nullptr;
    // A new recording builds its banks here and takes sensor columns from recording 0. With
    // copyFrom, the source node goes to the ScheduleDataItem constructor and no banks are built
    // here.
    if (!copyFrom.isValid()) {
        node = new ScheduleDataItem(number, name, start, stop, duration, schedules, nullptr);
        appendChannelBanks(node, schedules->child(0));
    } else {
        node = new ScheduleDataItem(number, name, start, stop, duration, schedules, nodeOf(copyFrom));
    }
    // The insertion is announced only after the subtree is complete, so views never see a
    // recording without banks.
    beginInsertRows(getScheduleIndex(0), row, row);
    schedules->addChild(node, row);
    endInsertRows();
    return node;
}

// Rebuilding channelRows on every call writes the same tag-to-row values each time.
void ConfigTreeModel::appendChannelBanks(ConfigTreeItem* recording, ConfigTreeItem* sensorSource) {
    ConfigTreeItem* electric = new ChannelBankItem(0, recording);
    recording->addChild(electric);
    for (int n = 1; n <= ELECTRIC_CHANNELS; ++n) {
        const QString tag = QStringLiteral("E%1").arg(n);
        electric->addChild(new ElectricChannelSettingsItem(tag, electric));
        channelRows.insert(tag, n - 1);
    }

    const bool csamt = configValueToInt(rootItem->child(META_ROW)->data(ConfigMetaItem::SurveyTechnique)) ==
                       SURVEY_TECHNIQUE_CSAMT;
    ConfigTreeItem* bank = nullptr;
    for (int k = 0; k < MAGNETIC_CHANNELS; ++k) {
        const int bankIndex = k / CHANNELS_PER_MAGNETIC_BANK;
        const int row = k % CHANNELS_PER_MAGNETIC_BANK;
        if (row == 0) {
            bank = new ChannelBankItem(bankIndex, recording);
            recording->addChild(bank);
        }
        const QString tag = QStringLiteral("H%1").arg(k + 1);
        auto* channel = new MagneticChannelSettingsItem(tag, bankIndex, bank);
        // A CSAMT layout records one magnetic channel.
        if (k > 0 && csamt)
            channel->setData(ChannelSettingsItem::Enabled, false);
        if (sensorSource) {
            // Recording row 0 is the electric bank, so magnetic bank n is at row n + 1.
            ConfigTreeItem* sourceBank = sensorSource->child(bankIndex + 1);
            ConfigTreeItem* source = sourceBank ? sourceBank->child(row) : nullptr;
            if (source) {
                // The sensor is the same in every recording; its name goes with its type.
                for (int column : {ChannelSettingsItem::SensorTypeId, ChannelSettingsItem::SensorName,
                                   ChannelSettingsItem::SensorSerial, ChannelSettingsItem::BankShared})
                    channel->setData(column, source->data(column));
            }
        }
        // The channel is added only after its columns are set. Its row in channelRows is its
        // position in the bank, for example 1 for H5.
        bank->addChild(channel);
        channelRows.insert(tag, row);
    }
}

void ConfigTreeModel::populateTree() {
    // Each explicit row equals the current child count, so these calls append in the order the row
    // constants expect.
    rootItem->addChild(new ConfigMetaItem(rootItem), META_ROW);
    rootItem->addChild(new ReceiverPanelItem(rootItem), RECEIVER_ROW);
    auto* schedules = new ScheduleTypeItem(rootItem);
    rootItem->addChild(schedules, SCHEDULE_ROW);
    rootItem->addChild(new ConfigNetItem(rootItem), NETWORK_ROW);
    populateSchedule(schedules);
}

void ConfigTreeModel::populateSchedule(ConfigTreeItem* schedules) {
    // The default recording has number 0 and no start, so getScheduleInsertionPoint places dated
    // recordings after it.
    auto* recording = new ScheduleDataItem(0, schedules);
    schedules->addChild(recording);
    appendChannelBanks(recording, nullptr);
}

void ConfigTreeModel::deepCopy(ConfigTreeModel* other) {
    if (!other || other == this)
        return;
    // The root is replaced rather than cloned in place, because clone appends after existing
    // children and would double the tree.
    beginResetModel();
    delete rootItem;
    rootItem = new ConfigTreeItem(ConfigTreeItem::Root, nullptr);
    rootItem->clone(other->rootItem);
    endResetModel();
}

// Meta, receiver and network values stay; only the recordings return to one default recording.
void ConfigTreeModel::reset() {
    beginResetModel();
    scheduleNode()->removeChildren();
    populateSchedule(scheduleNode());
    endResetModel();
}

void ConfigTreeModel::loadSettings() {
    QSettings settings;
    settings.beginGroup(SETTINGS_GROUP);
    const struct {
        const char* key;
        int column;
    } keys[] = {{"companyName", ConfigMetaItem::CompanyName},
                {"surveyName", ConfigMetaItem::SurveyName},
                {"timezone", ConfigMetaItem::TimeZoneName}};
    // Only these three keys are restored, each through setData, so each emits dataChanged. A
    // missing key keeps the node's default.
    for (const auto& entry : keys)
        if (settings.contains(entry.key))
            setData(getMetaIndex(entry.column), settings.value(entry.key).toString());
}

void ConfigTreeModel::saveSettings() {
    if (!saveOnDestroy)
        return;
    QSettings settings;
    settings.beginGroup(SETTINGS_GROUP);
    settings.setValue("companyName", data(getMetaIndex(ConfigMetaItem::CompanyName)).toString());
    settings.setValue("surveyName", data(getMetaIndex(ConfigMetaItem::SurveyName)).toString());
    settings.setValue("receiverType",
                      configValueToInt(data(getReceiverIndex(ReceiverPanelItem::ReceiverType))));
    const int technique = configValueToInt(data(getMetaIndex(ConfigMetaItem::SurveyTechnique)));
    // The technique is tested as bit flags: the transmitter keys are written only when the CSAMT
    // or TDEM bit is set.
    if (technique & (SURVEY_TECHNIQUE_CSAMT | SURVEY_TECHNIQUE_TDEM)) {
        settings.setValue("transmitterType",
                          configValueToInt(data(getMetaIndex(ConfigMetaItem::TransmitterType))));
        settings.setValue("transmitterDriverType",
                          configValueToInt(data(getMetaIndex(ConfigMetaItem::TransmitterDriverType))));
    }
    settings.setValue("timezone", data(getMetaIndex(ConfigMetaItem::TimeZoneName)).toString());
}
