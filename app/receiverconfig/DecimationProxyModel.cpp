/*
 * Filters the catalogue by its offered flag, its sampling rate and its recording mode, and maps
 * catalogue rows to proxy rows. Each lookup searches the source by catalogue value, then maps the
 * row it finds, so a row the filter hides gives -1.
 */
#include "receiverconfig/DecimationProxyModel.h"

DecimationProxyModel::DecimationProxyModel(QObject* parent) : QSortFilterProxyModel(parent) {}

void DecimationProxyModel::setFilters(RecordingMode mode, int rate, ReceiverTypes type) {
    recordingMode = mode;
    samplingRate = rate;
    receiverType = type;
}

QVariant DecimationProxyModel::sourceValue(int sourceRow, int column) const {
    // Every helper answers empty or -1 until a source model is set.
    if (!sourceModel())
        return QVariant();
    return sourceModel()->index(sourceRow, column).data(Qt::DisplayRole);
}

int DecimationProxyModel::proxyRowOf(int sourceRow) const {
    if (!sourceModel())
        return -1;
    // mapFromSource gives an invalid index for a filtered-out row, and that becomes -1.
    const QModelIndex proxy = mapFromSource(sourceModel()->index(sourceRow, 0));
    return proxy.isValid() ? proxy.row() : -1;
}

bool DecimationProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (sourceParent.isValid())
        return false;
    if (!sourceValue(sourceRow, DecimationModel::Offered).toBool())
        return false;
    const int rate = sourceValue(sourceRow, DecimationModel::Rate).toInt();
    // A sparse schedule of a fast receiver may also burst at the slower rates.
    if (recordingMode == RECORDING_MODE_SPARSE ? rate > samplingRate : rate != samplingRate)
        return false;
    // Example: a sparse schedule at 96000 lists 24ksps Low and 96ksps Low; one at 24000 lists only
    // the 24000 schemes; a continuous schedule lists only schemes of its own rate.
    return sourceValue(sourceRow, DecimationModel::Mode).toInt() == recordingMode;
}

int DecimationProxyModel::getIdxOfDecId(DecimationModel::DecimationId id) const {
    if (!sourceModel())
        return -1;
    for (int row = 0; row < sourceModel()->rowCount(); ++row) {
        if (sourceValue(row, DecimationModel::Id).toInt() == id)
            return proxyRowOf(row);
    }
    return -1;
}

int DecimationProxyModel::decSchemeExists(QSharedPointer<DecimationInterpreter> interpreter, int rate) const {
    if (!sourceModel() || !interpreter)
        return -1;
    const bool continuous = interpreter->getIsContinuousMode();
    const int wanted[] = {interpreter->period,         interpreter->interleave96k, interpreter->interleave24k,
                          interpreter->interleave2400, interpreter->interleave150, interpreter->interleave30};
    for (int row = 0; row < sourceModel()->rowCount(); ++row) {
        // A burst scheme is compared whatever the rate it was written for.
        if (continuous && sourceValue(row, DecimationModel::Rate).toInt() != rate)
            continue;
        bool equal = true;
        // Period through Interleave30 are consecutive columns, compared with the wanted values in
        // that order. The first equal row decides, even if it is hidden.
        for (int i = 0; i < 6 && equal; ++i)
            equal = sourceValue(row, DecimationModel::Period + i).toInt() == wanted[i];
        if (equal)
            return proxyRowOf(row);
    }
    return -1;
}

QVariant DecimationProxyModel::data(int row, int column) const {
    if (!sourceModel() || row < 0 || row >= rowCount())
        return QVariant();
    // The proxy has only column 0; the value is read from the mapped source row, so any catalogue
    // column can be reached.
    const QModelIndex source = mapToSource(index(row, 0));
    return sourceValue(source.row(), column);
}
