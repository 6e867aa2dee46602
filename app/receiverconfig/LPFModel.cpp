/*
 * Builds the fixed list of low-pass choices once and serves it read-only in the display role. Each
 * row maps columns to a cutoff in Hz, a label, an id within its range and a range number.
 * LPFProxyModel narrows the list to one range.
 */
#include "receiverconfig/LPFModel.h"

LPFModel::LPFModel(QObject* parent) : QAbstractListModel(parent) {
    // Ids are per range, not per cutoff: 10 kHz is id 4 in range 1 but id 3 in ranges 3 and 4.
    // Range 2 skips id 3, and range 5 holds one entry with id 5.
    static const struct {
        int cutoff;
        const char* text;
        int id;
        int range;
    } table[] = {
        {10, "10 Hz", 1, 1},   {100, "100 Hz", 2, 1},   {1000, "1 kHz", 3, 1},     {10000, "10 kHz", 4, 1},
        {10, "10 Hz", 1, 2},   {1000, "1 kHz", 2, 2},   {11000, "11 kHz", 4, 2},   {10, "10", 1, 3},
        {1000, "1 kHz", 2, 3}, {10000, "10 kHz", 3, 3}, {17800, "17.8 kHz", 4, 3}, {10, "10 Hz", 1, 4},
        {1000, "1 kHz", 2, 4}, {10000, "10 kHz", 3, 4}, {23000, "23 kHz", 4, 4},   {80000, "TDEM", 5, 5},
    };
    for (const auto& entry : table) {
        QMap<int, QVariant> row;
        row[Cutoff] = entry.cutoff;
        row[Text] = QString::fromLatin1(entry.text);
        row[FilterId] = entry.id;
        row[Range] = entry.range;
        rows.append(row);
    }
}

int LPFModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows.size();
}

int LPFModel::columnCount(const QModelIndex&) const {
    return LPFColumnCount;
}

QModelIndex LPFModel::index(int row, int column, const QModelIndex& parent) const {
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    return createIndex(row, column);
}

QVariant LPFModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= rows.size())
        return QVariant();
    return rows.at(index.row()).value(index.column());
}
