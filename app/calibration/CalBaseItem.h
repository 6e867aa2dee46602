#pragma once

#include <QList>
#include <QMap>
#include <QVariant>

// A node of the calibration library tree: values by column, owned children.
class CalBaseItem {
public:
    enum ItemLevel { RootLevel = 0, TypeLevel = 1, SerialLevel = 2, DataLevel = 3, ChanLevel = 4 };

    CalBaseItem(ItemLevel level, CalBaseItem* parent);
    virtual ~CalBaseItem();
    CalBaseItem(const CalBaseItem&) = delete;
    CalBaseItem& operator=(const CalBaseItem&) = delete;

    virtual int childCount() const;
    virtual int columnCount() const;
    virtual CalBaseItem* child(int i) const;
    // Display and user roles: the stored value.
    virtual QVariant data(int column, int role) const;
    // Stores for the edit role only.
    virtual bool setData(int column, const QVariant& value, int role);

    int row() const;
    ItemLevel level() const { return m_level; }
    CalBaseItem* parent() const { return m_parent; }
    void appendChild(CalBaseItem* child);
    // Takes the child out of the list without deleting it.
    CalBaseItem* takeChild(int i);
    void deleteChildren();

protected:
    QVariant value(int column) const { return m_values.value(column); }
    bool hasValue(int column) const { return m_values.contains(column); }

private:
    ItemLevel m_level;
    QList<CalBaseItem*> m_children;
    CalBaseItem* m_parent;
    QMap<int, QVariant> m_values;
};
