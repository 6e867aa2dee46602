#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QMap>
#include <QVariant>

// The fixed table of named gain choices. A configuration stores a channel's gain as the row
// within its group, so the order of the rows inside each group must never change.
class GainModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Column : int {
        GainColumn = 0,         // ChanGain, as int
        NameColumn = 1,         // display name
        AttenuatorColumn = 2,   // bool
        PreamplifierColumn = 3, // bool
        GroupingColumn = 4,     // GainGrouping
        ColumnCount = 5
    };

    explicit GainModel(QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    QList<QMap<int, QVariant>> rows;
};
