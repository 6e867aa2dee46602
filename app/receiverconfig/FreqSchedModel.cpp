/*
 * A table model over transmitter schedule records with frequency, current and duration columns. In
 * its checkable form it keeps one enabled flag per record, shown as a checkbox on the frequency
 * column and as a strikeout font on disabled rows. setData changes only these flags, never the
 * records, and reports the whole row as changed. calculateDuration is static, so that
 * DialogFreqSchedule can compute a cycle from the model's mask.
 */
#include "receiverconfig/FreqSchedModel.h"

#include <QFont>

FreqSchedModel::FreqSchedModel(const std::vector<txScheduleRecord_t>& recs, const QVector<bool>& mask,
                               QObject* parent)
    : QAbstractTableModel(parent), records(recs), enabled(mask), checkable(true) {
    // Records without a flag count as enabled; flags past the records name nothing.
    enabled.resize(static_cast<int>(records.size()));
    // resize fills new entries with false, so this loop turns them on: with 5 records and a 3-flag
    // mask, flags 3 and 4 become true. A longer mask leaves the loop empty.
    for (int i = mask.size(); i < enabled.size(); ++i)
        enabled[i] = true;
}

// Every record is enabled and no checkboxes are offered, so getEnabledIndexes reports all true.
FreqSchedModel::FreqSchedModel(const std::vector<txScheduleRecord_t>& recs, QObject* parent)
    : QAbstractTableModel(parent), records(recs), enabled(static_cast<int>(recs.size()), true), checkable(false) {}

// Adds the durations of the enabled records plus one gap for each, using qint64 before narrowing
// to int: durations 30 and 60 with gapSeconds 5 give 90 + 2 × 5 = 100.
int FreqSchedModel::calculateDuration(const txScheduleHeader_t& header, const std::vector<txScheduleRecord_t>& records,
                                      const QVector<bool>& mask) {
    qint64 sum = 0;
    qint64 count = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!txScheduleRecordEnabled(mask, i))
            continue;
        sum += records[i].duration;
        ++count;
    }
    return static_cast<int>(sum + count * header.gapSeconds);
}

// hasIndex checks row and column against rowCount and columnCount for the parent, so only
// top-level cells of this flat table get indexes.
QModelIndex FreqSchedModel::index(int row, int column, const QModelIndex& parent) const {
    return hasIndex(row, column, parent) ? createIndex(row, column) : QModelIndex();
}

int FreqSchedModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(records.size());
}

int FreqSchedModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FreqSchedModel::data(const QModelIndex& index, int role) const {
    // These checks reject foreign and out-of-range indexes before records is indexed; the later
    // enabled.at lookups rely on both constructors keeping one flag per record.
    if (!index.isValid() || index.model() != this || index.row() < 0 || index.column() < 0 ||
        index.row() >= static_cast<int>(records.size()))
        return QVariant();
    const txScheduleRecord_t& record = records[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case FrequencyColumn:
            return record.frequency;
        case CurrentColumn:
            return record.current;
        case DurationColumn:
            // A continuous record shows a single symbol instead of seconds; other durations show
            // as integers.
            return record.duration == txScheduleRecord_t::CONTINUOUS ? QString(QChar(0x221E))
                                                                      : QString::number(record.duration);
        default:
            return QVariant();
        }
    case Qt::FontRole:
        // The font role ignores the column, so a disabled row is struck through in every column.
        if (checkable) {
            QFont font;
            font.setStrikeOut(!enabled.at(index.row()));
            return font;
        }
        return QVariant();
    case Qt::CheckStateRole:
        if (checkable && index.column() == FrequencyColumn)
            return enabled.at(index.row()) ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    default:
        return QVariant();
    }
}

// Any value other than Qt::Checked unchecks the flag. Neither checkable nor the column is tested
// here; views offer the checkbox only where flags marks the cell user-checkable. The whole row is
// reported changed so that its strikeout refreshes in every column.
bool FreqSchedModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= enabled.size())
        return false;
    enabled[index.row()] = value.toInt() == Qt::Checked;
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), ColumnCount - 1));
    return true;
}

// Only horizontal display labels are given; rows get no header text from this model.
QVariant FreqSchedModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case FrequencyColumn:
        return tr("Frequency [Hz]");
    case CurrentColumn:
        return tr("Amperes [A]");
    case DurationColumn:
        return tr("Duration [s]");
    default:
        return QVariant();
    }
}

// Keeps the base flags and adds user-checkable only on the frequency column of a checkable model.
Qt::ItemFlags FreqSchedModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (checkable && index.isValid() && index.column() == FrequencyColumn)
        f |= Qt::ItemIsUserCheckable;
    return f;
}
