/*
 * Builds the fixed table of gain choices in its constructor. Each row maps column numbers to a
 * gain step, a translated name, attenuator and preamplifier flags, and a grouping. The read
 * methods serve the table as a flat list: rowCount and columnCount give nothing under a valid
 * parent, index hands out only indexes inside the table, and data answers the display role alone.
 * GainProxyModel filters these rows by grouping.
 */
#include "receiverconfig/GainModel.h"

#include "common/ChanGain.h"
#include "common/GainGrouping.h"

GainModel::GainModel(QObject* parent) : QAbstractListModel(parent) {
    // Registering the enum types by name lets them travel inside QVariant and queued connections.
    qRegisterMetaType<ChanGain>("ChanGain");
    qRegisterMetaType<GainGrouping>("GainGrouping");
    struct Row {
        ChanGain gain;
        const char* name;
        bool attenuator;
        bool preamplifier;
        GainGrouping group;
    };
    // The rows are grouped, and a row's position within its group is what a stored gain refers to.
    // For example, MAGNETIC_1 "Normal" is that group's second row, at CHAN_GAIN_X4. Several
    // electric rows share CHAN_GAIN_X1 and differ only in their flags.
    static const Row table[] = {
        {CHAN_GAIN_X1, QT_TR_NOOP("Very Attenuated"), true, false, GAIN_GROUP_ELECTRIC},
        {CHAN_GAIN_X1, QT_TR_NOOP("Attenuated"), true, true, GAIN_GROUP_ELECTRIC},
        {CHAN_GAIN_X1, QT_TR_NOOP("Low"), false, false, GAIN_GROUP_ELECTRIC},
        {CHAN_GAIN_X1, QT_TR_NOOP("Normal"), false, true, GAIN_GROUP_ELECTRIC},
        {CHAN_GAIN_X4, QT_TR_NOOP("High"), false, true, GAIN_GROUP_ELECTRIC},
        {CHAN_GAIN_X16, QT_TR_NOOP("Very High"), false, true, GAIN_GROUP_ELECTRIC},
        {CHAN_GAIN_X1, QT_TR_NOOP("Low"), false, false, GAIN_GROUP_MAGNETIC_1},
        {CHAN_GAIN_X4, QT_TR_NOOP("Normal"), false, false, GAIN_GROUP_MAGNETIC_1},
        {CHAN_GAIN_X16, QT_TR_NOOP("High"), false, false, GAIN_GROUP_MAGNETIC_1},
        {CHAN_GAIN_X1, QT_TR_NOOP("Normal"), false, false, GAIN_GROUP_MAGNETIC_2},
        {CHAN_GAIN_X4, QT_TR_NOOP("High"), false, false, GAIN_GROUP_MAGNETIC_2},
        {CHAN_GAIN_X16, QT_TR_NOOP("Very High"), false, false, GAIN_GROUP_MAGNETIC_2},
        {CHAN_GAIN_X1, QT_TR_NOOP("Normal"), false, false, GAIN_GROUP_MAGNETIC_3},
        {CHAN_GAIN_X4, QT_TR_NOOP("High"), false, false, GAIN_GROUP_MAGNETIC_3},
    };
    for (const Row& r : table) {
        QMap<int, QVariant> row;
        // Held as a plain int so views and the model tester read it as text.
        row[GainColumn] = static_cast<int>(r.gain);
        // QT_TR_NOOP only marks the names for extraction. tr translates them here, once, so each
        // row keeps the language that was active at construction.
        row[NameColumn] = tr(r.name);
        row[AttenuatorColumn] = r.attenuator;
        row[PreamplifierColumn] = r.preamplifier;
        row[GroupingColumn] = QVariant::fromValue(r.group);
        rows.append(row);
    }
}

QModelIndex GainModel::index(int row, int column, const QModelIndex& parent) const {
    return hasIndex(row, column, parent) ? createIndex(row, column) : QModelIndex();
}

int GainModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows.size();
}

int GainModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant GainModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows.size())
        return QVariant();
    // A column with no entry in the row's map yields an invalid QVariant.
    return rows.at(index.row()).value(index.column());
}
