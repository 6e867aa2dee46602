#pragma once

#include "vtlib/recording/ChannelJsonMetaData.h"

#include <QModelIndex>
#include <memory>

class VtChannel;

// Prepares a channel reader from a recording row and one of its channel rows, so that the
// user's edits (sensor, dipole, polarity) are what the reader uses; the reader scales ADC
// counts to volts at the channel input.
class VtChannelLoader {
public:
    // Indexes of the recording row and the channel row in one model, any column.
    // Throws VtException when the channel's data files are missing or damaged.
    VtChannelLoader(const QModelIndex& recIndex, const QModelIndex& chanIndex);

    // The channel metadata as the two rows give it.
    ChannelJsonMetaData getChanData(const QModelIndex& recIndex, const QModelIndex& chanIndex) const;

    const std::shared_ptr<VtChannel>& channel() const { return m_channel; }

private:
    std::shared_ptr<VtChannel> m_channel;
};
