/*
 * Decides whether one recording passes the layer by testing every criterion in list order against
 * the recording row or its child channel rows. The first criterion that fails rejects the
 * recording.
 */
#include "filters/RecordingFilterLayer.h"

#include <QVarLengthArray>

RecordingFilterLayer::RecordingFilterLayer(const QString& name) : ModelFilterLayer(name) {}

bool RecordingFilterLayer::filterAcceptsIndex(const QModelIndex& index) const {
    // A layer without criteria accepts every recording.
    if (criteria.isEmpty())
        return true;

    // The channels are gathered once, as column 0 of each child row, so every channel criterion
    // reuses the same list. Up to 16 fit without a heap allocation.
    QVarLengthArray<QModelIndex, 16> channels;
    if (const QAbstractItemModel* model = index.model()) {
        const int count = model->rowCount(index);
        for (int i = 0; i < count; ++i)
            channels.append(model->index(i, 0, index));
    }

    // Criteria of any other filter type are skipped and never reject.
    for (const FilterCriterion& criterion : criteria) {
        if (criterion.filterType == RecordingData) {
            if (!criterionAcceptsIndex(criterion, index))
                return false;
        } else if (criterion.filterType == ChannelData) {
            bool anyChannel = false;
            for (const QModelIndex& channel : channels) {
                if (criterionAcceptsIndex(criterion, channel)) {
                    anyChannel = true;
                    break;
                }
            }
            // A recording with no channel rows fails every channel criterion.
            if (!anyChannel)
                return false;
        }
    }
    return true;
}
