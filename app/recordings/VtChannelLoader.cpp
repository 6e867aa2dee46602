/*
 * Builds a channel reader from a recording row and one of its channel rows in the same model. The
 * constructor opens the channel's file and loads its header, then replaces the reader's metadata
 * with what getChanData reads from the two rows, and only then derives the scale factor. The
 * factor comes from the metadata's data units and the channel's sensor range and total gain, so it
 * must follow the metadata assignment. The helpers in the anonymous namespace read any cell of a
 * row and convert it to std::string or to epoch seconds.
 */
#include "recordings/VtChannelLoader.h"

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "common/VtVersion.h"
#include "recordings/RecordingRowMetaTypes.h"

#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/recording/ScaleFactors.h"
#include "vtlib/recording/VtChannel.h"

#include <QDateTime>
#include <QDir>
#include <QGeoCoordinate>
#include <cstring>

namespace {

// Any index of a row reaches any column of that row through sibling; the display role is the
// default.
QVariant cell(const QModelIndex& row, int column, int role = Qt::DisplayRole) {
    return row.sibling(row.row(), column).data(role);
}

std::string text(const QVariant& value) {
    return value.toString().toStdString();
}

uint32_t secondsSinceEpoch(const QVariant& value) {
    const QDateTime when = value.toDateTime();
    // A missing or unparsable date time gives 0 rather than an invalid value.
    return when.isValid() ? static_cast<uint32_t>(when.toSecsSinceEpoch()) : 0u;
}

} // namespace

VtChannelLoader::VtChannelLoader(const QModelIndex& recIndex, const QModelIndex& chanIndex) {
    // The version text is parsed once into its numbers and suffix, and the raw text is kept beside
    // them.
    const VtVersion parsed(cell(recIndex, RecordingDataCol::InstrumentVersion).toString());
    BackendVersion_S version;
    version.text = text(cell(recIndex, RecordingDataCol::InstrumentVersion));
    for (int n : parsed.numbers())
        version.numbers.push_back(static_cast<uint32_t>(n));
    version.suffix = parsed.suffix().toStdString();

    // The channel file lives in the recording's directory, named by the channel row's file index
    // text.
    const QString path = cell(recIndex, RecordingDataCol::FilePath).toString() + QDir::separator() +
                         cell(chanIndex, ChannelDataCols::ChanFileIndex).toString();
    m_channel = std::make_shared<VtChannel>(path.toStdString(), version);
    m_channel->loadHeader();
    m_channel->metadata = getChanData(recIndex, chanIndex);
    // The units read here are always INPUT_VOLTS, set in getChanData, so counts are scaled to
    // volts at the channel input.
    m_channel->scaleFactor = getScaleFactorFromADCInt32(m_channel->metadata.dataUnits,
                                                        m_channel->getSensorRange(),
                                                        m_channel->getTotalGain());
    m_channel->setFinalScaleFactor();
    // The rows are the metadata: the reader must not read the recording's files for it.
    m_channel->prepared = true;
}

ChannelJsonMetaData VtChannelLoader::getChanData(const QModelIndex& recIndex,
                                                 const QModelIndex& chanIndex) const {
    using namespace ChannelDataCols;
    namespace Rec = RecordingDataCol;
    ChannelJsonMetaData meta;
    meta.start = secondsSinceEpoch(cell(recIndex, Rec::RecordedStartDateTime));
    meta.stop = secondsSinceEpoch(cell(recIndex, Rec::StopDateTime));
    meta.decimated = cell(recIndex, Rec::IsDecimated).toBool();
    meta.instrumentId = text(cell(recIndex, Rec::InstrumentID));
    meta.sampleRate = cell(chanIndex, ChanSamplingRate).toUInt();
    // The dipole length is the sum of its two halves: 50 m positive and 50 m negative give 100.
    meta.dipoleLength = static_cast<float>(cell(chanIndex, ChanDipoleLengthPos).toDouble() +
                                           cell(chanIndex, ChanDipoleLengthNeg).toDouble());
    meta.sensorSerial = cell(chanIndex, ChanSensorSerial).toInt();
    meta.sensorType = cell(chanIndex, ChanSensorTypeIdx).toInt();
    // The location is stored under the user role; a row without one gives a default
    // QGeoCoordinate, whose three values are NaN.
    const QGeoCoordinate location = cell(recIndex, Rec::Location, Qt::UserRole).value<QGeoCoordinate>();
    meta.altitude = location.altitude();
    meta.longitude = location.longitude();
    meta.latitude = location.latitude();
    meta.timingHwVersion = text(cell(recIndex, Rec::TimingHardwareVersion));
    meta.dataUnits = INPUT_VOLTS;
    meta.sensorTypeName = text(cell(chanIndex, ChanSensorTypeName));
    meta.timingSerial = text(cell(recIndex, Rec::TimingSerial));
    meta.channelMap = cell(recIndex, Rec::ChannelMapCol).value<ChannelMap>();
    const QVariant rxType = cell(recIndex, Rec::RxType);
    bool ok = false;
    // A receiver type that does not parse as an unsigned number becomes RECEIVER_UNKNOWN and
    // leaves the model code unset.
    const uint rx = rxType.toUInt(&ok);
    meta.receiverType = ok ? static_cast<ReceiverTypes>(rx) : RECEIVER_UNKNOWN;
    // The unknown type (255) has no table row: no model code rather than a read past the table.
    if (ok && rx < static_cast<uint>(RECEIVER_TYPE_COUNT))
        meta.receiverModel = std::string(receiverArray[rx].modelCode,
                                         strnlen(receiverArray[rx].modelCode, sizeof(receiverArray[rx].modelCode)));
    meta.timingCpldVersion = text(cell(recIndex, Rec::TimingCPLD));
    meta.timingFwVersion = text(cell(recIndex, Rec::TimingFirmwareVersion));
    meta.channelTag = text(cell(chanIndex, ChanTag));
    meta.boardHardware = text(cell(chanIndex, ChanModel));
    meta.boardFirmware = text(cell(chanIndex, ChanFirmware));
    meta.boardSerial = text(cell(chanIndex, ChanSerial));
    meta.polarityInverted = cell(chanIndex, ChanPolarityInverted).toBool();
    // Rows read here are never treated as legacy receivers.
    meta.legacyReceiver = false;
    return meta;
}
