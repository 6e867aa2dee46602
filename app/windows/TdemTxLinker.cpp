/*
 * Links each TDEM row of a recording model to a transmitter (JEX) row by how much of its time span
 * the transmitter covers. link first sorts rows by their type column into transmitter spans and
 * TDEM indexes. It then scores every overlapping transmitter against the link a row already holds,
 * and writes the winner into TxLink and all overlapping ids into TxOverlaps.
 */
#include "windows/TdemTxLinker.h"

#include "common/RecordingDataCol.h"
#include "common/RecordingType.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QStringList>

#include <algorithm>

namespace RC = RecordingDataCol;

namespace {

struct Span {
    QPersistentModelIndex index;
    qint64 start = 0;
    qint64 stop = 0;
};

Span spanOf(const QModelIndex& index) {
    Span s;
    s.index = index;
    s.start = index.siblingAtColumn(RC::StartDateTime).data().toDateTime().toSecsSinceEpoch();
    s.stop = index.siblingAtColumn(RC::StopDateTime).data().toDateTime().toSecsSinceEpoch();
    return s;
}

// The link column may hold either index type; anything else, including no link yet, gives an
// invalid index.
QModelIndex linkOf(const QModelIndex& index) {
    const QVariant v = index.siblingAtColumn(RC::TxLink).data();
    if (v.userType() == QMetaType::QModelIndex)
        return v.toModelIndex();
    if (v.userType() == QMetaType::QPersistentModelIndex)
        return v.value<QPersistentModelIndex>();
    return QModelIndex();
}

} // namespace

// Only the parts of the TDEM span outside the transmitter are subtracted. Example: TDEM [100, 200]
// and transmitter [120, 250] give d=100, s=20 and e=-50, which is clipped to 0, so the result is
// 80 percent.
double TdemTxLinker::coverage(qint64 tStart, qint64 tStop, qint64 xStart, qint64 xStop) {
    const qint32 d = qint32(tStop - tStart);
    const qint32 s = qint32(xStart - tStart);
    const qint32 e = qint32(tStop - xStop);
    return double(d - std::max(0, s) - std::max(0, e)) * 100.0 / double(d);
}

TdemTxLinker::Result TdemTxLinker::link(QAbstractItemModel* model) {
    Result result;
    QList<Span> transmitters;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex idx = model->index(row, RC::UniqueID);
        bool ok = false;
        const int type = idx.siblingAtColumn(RC::RecordingTypeCol).data().toInt(&ok);
        // Rows whose type column holds no integer join neither list.
        if (!ok)
            continue;
        if (type == REC_TYPE_JEX)
            transmitters.append(spanOf(idx));
        else if (type == REC_TYPE_TDEM)
            result.tdem.append(idx);
    }

    for (const QPersistentModelIndex& t : qAsConst(result.tdem)) {
        const QString assigned = t.sibling(t.row(), RC::TxUserAssignedId).data().toString();
        const Span tSpan = spanOf(t);
        QModelIndex best = linkOf(t);
        double bestScore = 0.0;
        // An existing link sets the bar, so a transmitter replaces it only by covering more.
        if (best.isValid()) {
            const Span x = spanOf(best.siblingAtColumn(RC::UniqueID));
            bestScore = coverage(tSpan.start, tSpan.stop, x.start, x.stop);
        }
        QModelIndex userChoice;
        QStringList candidates;
        bool changed = false;
        for (const Span& x : qAsConst(transmitters)) {
            // Spans that only touch at an end still become candidates; their coverage is 0.
            if (tSpan.stop < x.start || x.stop < tSpan.start)
                continue;
            const QString id = x.index.data().toString();
            candidates.append(id);
            if (!assigned.isEmpty() && id == assigned)
                userChoice = x.index;
            // A transmitter starting before and ending after the TDEM span scores 100 outright and
            // is taken even when an earlier one already did.
            if (x.start < tSpan.start && tSpan.stop < x.stop) {
                best = x.index;
                bestScore = 100.0;
                changed = true;
            } else {
                const double score = coverage(tSpan.start, tSpan.stop, x.start, x.stop);
                if (score > bestScore) {
                    best = x.index;
                    bestScore = score;
                    changed = true;
                }
            }
        }
        if (changed)
            result.changed.append(t);
        // A matching user-assigned id wins when the link is written, though changed follows only
        // the score.
        const QModelIndex chosen = userChoice.isValid() ? userChoice : best;
        model->setData(t.sibling(t.row(), RC::TxLink), QVariant::fromValue(QPersistentModelIndex(chosen)),
                       Qt::EditRole);
        model->setData(t.sibling(t.row(), RC::TxOverlaps), candidates, Qt::EditRole);
    }
    return result;
}
