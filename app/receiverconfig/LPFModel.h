#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QMap>
#include <QVariant>

// The fixed list of analogue low-pass filter choices of every board generation (LPF range).
// A channel stores its choice as a row of LPFProxyModel filtered by its receiver's range, so
// the order of the rows is part of what a configuration means.
class LPFModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum LPFColumn : int {
        Cutoff = 0, // Hz
        Text = 1,
        FilterId = 2, // id within its range, as "config.json" keeps it
        Range = 3,
        LPFColumnCount = 4
    };

    explicit LPFModel(QObject* parent = nullptr);

    // 16 rows; none under a valid parent (a list has no children).
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    // Display role only.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<QMap<int, QVariant>> rows;
};
