#pragma once

#include <QList>
#include <QPersistentModelIndex>

class QAbstractItemModel;

// Links every TDEM recording of the recording library to the transmitter (JEX) recording that
// covers it best, and lists every transmitter recording that meets it.
class TdemTxLinker {
public:
    struct Result {
        QList<QPersistentModelIndex> tdem;    // column-0 indexes of all TDEM recordings
        QList<QPersistentModelIndex> changed; // those whose best link changed
    };

    // Writes the link and overlapping-ids columns (RecordingDataCol::TxLink, TxOverlaps) of each TDEM row.
    static Result link(QAbstractItemModel* model);
    // Share (percent) of [tStart, tStop] inside [xStart, xStop], in whole seconds; not finite for
    // a recording of no duration.
    static double coverage(qint64 tStart, qint64 tStop, qint64 xStart, qint64 xStop);
};
