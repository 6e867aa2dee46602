#include "receditors/RecordingDataWidgetMapper.h"

#include "receditors/ChanMetaWidget.h"

#include <QAbstractItemModel>

RecordingDataWidgetMapper::RecordingDataWidgetMapper(QObject* parent) : QDataWidgetMapper(parent) {}

QModelIndex RecordingDataWidgetMapper::recordingIndex() const {
    return m_current;
}

void RecordingDataWidgetMapper::setCurrentIndex(int row) {
    if (row == this->row() || row < -1 || (row >= 0 && (!model() || row >= model()->rowCount(rootIndex()))))
        return;
    m_current = row >= 0 ? QPersistentModelIndex(model()->index(row, 0, rootIndex())) : QPersistentModelIndex();
    emit beginIndexChange();
    const QModelIndex rec = recordingIndex();
    for (ChanMetaWidget* panel : panels)
        panel->loadRecordingData(rec);
    if (rec.isValid())
        QDataWidgetMapper::setCurrentIndex(rec.row()); // emits currentIndexChanged
    else
        emit currentIndexChanged(-1);
}

void RecordingDataWidgetMapper::toNextIndex() { setCurrentIndex(row() + 1); }

void RecordingDataWidgetMapper::toPreviousIndex() {
    if (row() > 0)
        setCurrentIndex(row() - 1);
}

void RecordingDataWidgetMapper::refreshChanWidgets() {
    const QModelIndex rec = recordingIndex();
    for (ChanMetaWidget* panel : panels) {
        const bool blocked = panel->blockSignals(true);
        panel->loadRecordingData(rec);
        panel->blockSignals(blocked);
    }
    if (rec.isValid())
        revert();
}
