#pragma once

#include <QSet>
#include <QSortFilterProxyModel>
#include <QString>

// The read-only list of a multi-selection in the recording library: the recordings whose unique
// ID is in the set, with their type, station, survey, start date and status.
class MultiRecSelection : public QSortFilterProxyModel {
    Q_OBJECT

public:
    MultiRecSelection(QSortFilterProxyModel* source, QObject* parent = nullptr);

    void setSelection(QSet<QString> ids);
    QSet<QString> selection() const { return m_selection; }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

protected:
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex& sourceParent) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QSet<QString> m_selection;
};
