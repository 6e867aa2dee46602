#pragma once

#include <QList>
#include <QPersistentModelIndex>
#include <QSet>
#include <QSortFilterProxyModel>

// The channels of one recording as a checkable list. Checks are kept as persistent indexes of
// the source model, so they survive switching from recording to recording.
class ChannelProxyModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    ChannelProxyModel(QSortFilterProxyModel* source, QObject* parent = nullptr);

    // Unique id of the one recording to list; empty lists nothing.
    void setFilter(QString text);
    const QString& filterText() const { return m_filterText; }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const QSet<QPersistentModelIndex>& checkedSet() const { return m_checked; }
    // The checked channels in the order they were checked.
    const QList<QPersistentModelIndex>& checkedInOrder() const { return m_checkOrder; }

    // Most channels checked at once; negative for no limit.
    int maximum = -1;

signals:
    void checkedChanged(QPersistentModelIndex idx, Qt::CheckState checked);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString m_filterText;
    QSet<QPersistentModelIndex> m_checked;
    QList<QPersistentModelIndex> m_checkOrder;
};
