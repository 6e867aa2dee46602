#pragma once

#include <QHash>
#include <QList>
#include <QVariant>

// One node of a receiver configuration tree. Values are kept by column number like a table
// row; a column never set has no entry and reads as an invalid QVariant. The node owns its
// children. Subclasses give each kind of node its columns and defaults.
class ConfigTreeItem {
public:
    enum ConfigTreeItemType : int {
        Root = 0,
        Meta = 1,
        ReceiverPanel = 2,
        ScheduleType = 3,
        ScheduleData = 4,
        ElectricChannel = 5,
        MagneticChannel = 6,
        ChannelBank = 7,
        Network = 8,
    };

    // Does not add itself to the parent's children: the creator calls addChild.
    ConfigTreeItem(ConfigTreeItemType type, ConfigTreeItem* parent);
    ConfigTreeItem(const ConfigTreeItem&) = delete;
    ConfigTreeItem& operator=(const ConfigTreeItem&) = delete;
    virtual ~ConfigTreeItem();

    virtual QVariant data(int column) const;
    virtual void setData(int column, const QVariant& value);
    virtual void addChild(ConfigTreeItem* child);
    // Inserts before `row` (0 to childCount); a row out of range appends.
    virtual void addChild(ConfigTreeItem* child, int row);
    // Deletes the child and its subtree; a row out of range changes nothing.
    virtual void removeChild(int row);
    virtual void removeChildren();
    virtual ConfigTreeItem* parent();
    // Null for a row out of range.
    virtual ConfigTreeItem* child(int row) const;
    virtual int childCount();
    virtual int columnCount() const;
    // Position in the parent's children: 0 without parent, -1 when the parent does not list it.
    virtual int childNumber() const;
    // A new node of the same class and kind under `parent` (not added to it), with defaults.
    virtual ConfigTreeItem* createDerivedItem(ConfigTreeItem* parent);

    ConfigTreeItemType getItemType() const { return itemType; }
    // Makes this node a deep copy of `source`: its kind, all its columns (entries it lacks are
    // removed here), then copies of its children appended after the children this node has.
    void clone(ConfigTreeItem* source);

protected:
    ConfigTreeItemType itemType;
    ConfigTreeItem* parentItem;
    QList<ConfigTreeItem*> childItems;
    QHash<int, QVariant> itemData;
};
