/*
 * Lookups on a processing metadata record by processing component. Every getter first maps the
 * component through getEquivalentChan, then finds the channel record or, through the recording ID,
 * the recording row. Missing entries give null, empty values or a default record, most with a
 * warning.
 */
#include "procmeta/ProcmetaData.h"

#include "recordings/ChannelDataItem.h"
#include "recordings/RecordingDataItem.h"
#include "vtlib/engine/MTShared.h"

#include <QDebug>

// Components the record does not hold borrow another's: Hz uses Hy. Under an electric reference, a
// missing Rx uses Ex and any other missing component uses Ey; under any other reference they use
// Hx and Hy.
ProcessingComponents ProcmetaData::getEquivalentChan(ProcessingComponents c) const {
    switch (processType) {
    case 1: // parallel kinds and the controlled-source sites name their channels themselves
    case 3:
    case 4:
    case 5:
        return c;
    default:
        break;
    }
    if (channels.contains(c))
        return c;
    if (c == Hz)
        return Hy;
    if (referenceType != REFERENCE_ELECTRIC)
        return c == Rx ? Hx : Hy;
    return c == Rx ? Ex : Ey;
}

namespace {
// Records assembled by the site controllers name the recording only in the channel record.
QString recordingIdOf(const ProcmetaData& d, ProcessingComponents c) {
    // The recordingIds entry wins; otherwise the channel record's own recordingId is used, or
    // empty when neither exists.
    const auto id = d.recordingIds.find(c);
    if (id != d.recordingIds.end())
        return *id;
    const auto chan = d.channels.find(c);
    return chan != d.channels.end() ? chan->recordingId : QString();
}
} // namespace

bool ProcmetaData::hasRecData(ProcessingComponents c) const {
    const QString id = recordingIdOf(*this, getEquivalentChan(c));
    return !id.isEmpty() && recordingItems.contains(id);
}

RecordingDataItem* ProcmetaData::getRecItem(ProcessingComponents c) const {
    if (recordingItems.isEmpty()) {
        qWarning().noquote() << "recording items not populated for procmeta" << uuid;
        return nullptr;
    }
    if (RecordingDataItem* item = recordingItems.value(recordingIdOf(*this, getEquivalentChan(c)), nullptr))
        return item;
    qWarning().noquote() << "could not find rec item in procmeta for procChan index" << int(c) << " uuid:" << uuid;
    // With no match, callers get the first row rather than null.
    return recordingItems.first();
}

QVariant ProcmetaData::getRecData(ProcessingComponents c, int column, int role) const {
    const RecordingDataItem* item = getRecItem(c);
    return item ? item->data(column, role) : QVariant();
}

QVariant ProcmetaData::getChanData(ProcessingComponents c, int column, int role) const {
    const auto it = channels.find(getEquivalentChan(c));
    if (it == channels.end() || !it->channelItem)
        return {};
    return it->channelItem->data(column, role);
}

ChannelProcessInfo ProcmetaData::getChannelInfo(ProcessingComponents c) const {
    const auto it = channels.find(getEquivalentChan(c));
    // Returns a copy; a missing component gives a default record after the warning.
    if (it != channels.end())
        return *it;
    qWarning().noquote() << "Channel" << QString::fromStdString(MTLabelToString(c)) << "missing from process site"
                         << processedSiteName << "{" + uuid + "}";
    return {};
}
