/*
 * One node of the configuration tree: column values live in a hash keyed by column number, and
 * children are raw pointers that the node deletes in its destructor, removeChild and
 * removeChildren. clone builds a deep copy by asking each source child for a fresh node of its own
 * class through createDerivedItem, filling it recursively and appending it, so subclass behaviour
 * survives the copy.
 */
#include "receiverconfig/ConfigTreeItem.h"

ConfigTreeItem::ConfigTreeItem(ConfigTreeItemType type, ConfigTreeItem* parent)
    : itemType(type), parentItem(parent) {}

ConfigTreeItem::~ConfigTreeItem() {
    qDeleteAll(childItems);
}

QVariant ConfigTreeItem::data(int column) const {
    return itemData.value(column);
}

void ConfigTreeItem::setData(int column, const QVariant& value) {
    itemData.insert(column, value);
}

void ConfigTreeItem::addChild(ConfigTreeItem* child) {
    childItems.append(child);
}

void ConfigTreeItem::addChild(ConfigTreeItem* child, int row) {
    if (row < 0 || row > childItems.size())
        row = childItems.size();
    childItems.insert(row, child);
}

void ConfigTreeItem::removeChild(int row) {
    if (row < 0 || row >= childItems.size())
        return;
    delete childItems.takeAt(row);
}

void ConfigTreeItem::removeChildren() {
    qDeleteAll(childItems);
    childItems.clear();
}

ConfigTreeItem* ConfigTreeItem::parent() {
    return parentItem;
}

ConfigTreeItem* ConfigTreeItem::child(int row) const {
    // QList::value with a nullptr default turns any row out of range, negative or too large, into
    // null instead of asserting.
    return childItems.value(row, nullptr);
}

int ConfigTreeItem::childCount() {
    return childItems.size();
}

int ConfigTreeItem::columnCount() const {
    return 1;
}

int ConfigTreeItem::childNumber() const {
    if (!parentItem)
        return 0;
    // A linear search of the parent's list, so it costs one pass over the siblings on each call.
    return parentItem->childItems.indexOf(const_cast<ConfigTreeItem*>(this));
}

ConfigTreeItem* ConfigTreeItem::createDerivedItem(ConfigTreeItem* parent) {
    return new ConfigTreeItem(itemType, parent);
}

void ConfigTreeItem::clone(ConfigTreeItem* source) {
    if (!source || source == this)
        return;
    itemType = source->itemType;
    itemData = source->itemData;
    for (ConfigTreeItem* sourceChild : source->childItems) {
        // createDerivedItem is virtual, so the copy has the source child's subclass and defaults
        // before clone overwrites its kind and columns.
        ConfigTreeItem* copy = sourceChild->createDerivedItem(this);
        copy->clone(sourceChild);
        addChild(copy);
    }
}
