/*
 * Keeps the layout form's registered panels on the mapper's current recording. setCurrentIndex
 * stores the row and a persistent index for it, emits beginIndexChange, has each panel load the
 * recording, and only then lets QDataWidgetMapper fill its widgets. Navigation steps by one from
 * row(). refreshChanWidgets reloads the panels silently and reverts the mapped widgets.
 */
#include "receditors/RecordingDataWidgetMapper.h"

#include "receditors/MetadataWidgetInterface.h"

#include <QAbstractItemModel>

RecordingDataWidgetMapper::RecordingDataWidgetMapper(QObject* parent) : QDataWidgetMapper(parent) {}

// Rows under the root index, column 0; invalid for a negative row or with no model.
QModelIndex RecordingDataWidgetMapper::indexAt(int r) const {
    if (!model() || r < 0)
        return {};
    return model()->index(r, 0, rootIndex());
}

void RecordingDataWidgetMapper::setCurrentIndex(int r) {
    // The same row again reloads nothing.
    if (r == row())
        return;
    currentRow = r;
    const QModelIndex index = indexAt(r);
    current = index;
    emit beginIndexChange();
    for (MetadataWidgetInterface* panel : panels)
        panel->loadRecordingData(index);
    QDataWidgetMapper::setCurrentIndex(r);
    // The base ignores a negative row; the owner still has to learn of the deselection.
    if (r < 0)
        emit currentIndexChanged(r);
}

void RecordingDataWidgetMapper::toNextIndex() { setCurrentIndex(row() + 1); }

void RecordingDataWidgetMapper::toPreviousIndex() { setCurrentIndex(row() - 1); }

void RecordingDataWidgetMapper::refreshChanWidgets() {
    const QModelIndex index = indexAt(row());
    for (MetadataWidgetInterface* panel : panels) {
        const bool blocked = panel->blockSignals(true);
        panel->loadRecordingData(index);
        panel->blockSignals(blocked);
    }
    if (index.isValid())
        revert();
}
