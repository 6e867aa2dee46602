#pragma once

#include <QList>
#include <QVariant>

// A node of the transmitter catalogue tree; owns its children.
class BaseTxItem {
public:
    enum TxItemTypes { RootItem = 0, JexUnitItem = 1, TransmitterItem = 2 };

    // Does not add itself to the parent.
    BaseTxItem(TxItemTypes type, BaseTxItem* parent);
    virtual ~BaseTxItem();
    BaseTxItem(const BaseTxItem&) = delete;
    BaseTxItem& operator=(const BaseTxItem&) = delete;

    virtual QVariant data(int column) const;
    virtual void addChild(BaseTxItem* child);
    virtual void addChild(BaseTxItem* child, int position);
    virtual void removeChild(int position);
    virtual void removeChildren();
    virtual BaseTxItem* parent() const;
    virtual BaseTxItem* child(int position) const;
    virtual int childCount() const;
    // Position among the parent's children; 0 without parent, -1 when not among them.
    virtual int row() const;
    virtual TxItemTypes getItemType() const;

private:
    TxItemTypes m_type;
    BaseTxItem* m_parent;
    QList<BaseTxItem*> m_children;
};
