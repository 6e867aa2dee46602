#pragma once

#include "receiverconfig/ConfigTreeItem.h"

#include "calibration/SensorModel.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QMap>
#include <QString>

// One receiver configuration as a tree: root rows 0 meta, 1 receiver, 2 schedule type (its
// children are the scheduled recordings, each with an electric bank and two magnetic banks),
// 3 network. 20 columns at every level; what a column means depends on the node.
//
// Value changes are announced only by the argument-less dataChanged(), which hides the item
// model's signal of the same name: connect with qOverload<>(&ConfigTreeModel::dataChanged).
// Channel columns 5 to 10 and 12 are kept equal in every scheduled recording, and a bank that
// holds one three-axis sensor shares them between its channels.
class ConfigTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit ConfigTreeModel(QObject* parent = nullptr);
    // Remembers company, survey, receiver type, transmitter and time zone unless saveOnDestroy
    // was cleared.
    ~ConfigTreeModel() override;

    // A parent index in any column is taken as its node; the node's children show only under
    // column 0 through rowCount.
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // Display and edit roles: the node's value of the column.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Applies the channel rules whatever the role; false only for an invalid index.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Removes one child at `row` of the parent's node, whatever the count.
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

    QModelIndex getMetaIndex(int column) const;
    QModelIndex getReceiverIndex(int column) const;
    QModelIndex getScheduleIndex(int column) const;
    QModelIndex getNetworkIndex(int column) const;
    QModelIndex getScheduledItemIndex(int row, int column) const;
    // Invalid for a text that is not a tag, a tag the tree does not hold (E6 to E8) or a
    // schedule row that does not exist.
    QModelIndex getChannelSettingsIndex(int scheduleRow, const QString& tag, int column) const;

    QVariant getChannelData(int scheduleRow, const QString& tag, int column) const;
    // Column 8 (sensor type) also writes the sensor's name (9) and whether it is a three-axis
    // sensor (12); true only when every write succeeded.
    bool setChannelData(int scheduleRow, const QString& tag, int column, const QVariant& value);
    // Enabled magnetic channels H1 to Hn of recording 0, n being the receiver's magnetic count.
    int getTotalMagEnabled();

    QString getScheduleDuration(const QDateTime& start, const QDateTime& stop) const;
    // Row at which a recording starting at `start` belongs: after every one starting no later.
    int getScheduleInsertionPoint(const QDateTime& start) const;
    // Inserts a recording at the row its start gives. Without a copy source it gets fresh
    // banks, its magnetic channels taking sensor type, name, serial and bank sharing from
    // recording 0; with one, copies of the source's banks and channels.
    ConfigTreeItem* addScheduledItem(const QString& name, const QDateTime& start, const QDateTime& stop,
                                     bool withDuration, const QModelIndex& copyFrom);

    // Makes this tree a deep copy of the other's.
    void deepCopy(ConfigTreeModel* other);
    // Replaces every scheduled recording by a fresh default recording.
    void reset();
    void loadSettings();
    void saveSettings();
    void populateTree();
    void populateSchedule(ConfigTreeItem* scheduleNode);

    bool saveOnDestroy = true;

signals:
    void dataChanged();

private:
    ConfigTreeItem* nodeOf(const QModelIndex& index) const;
    ConfigTreeItem* scheduleNode() const;
    // Electric bank E1 to E5, magnetic banks H1 to H3 and H4 to H6; with a sensor source, the
    // magnetic channels take its sensors.
    void appendChannelBanks(ConfigTreeItem* recording, ConfigTreeItem* sensorSource);

    ConfigTreeItem* rootItem = nullptr;
    QMap<QString, int> channelRows;
    SensorModel sensorModel;
};
