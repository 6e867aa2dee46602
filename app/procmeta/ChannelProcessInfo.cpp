#include "common/ChannelProcessInfo.h"

#include "common/ChannelDataCols.h"
#include "common/VtVersion.h"
#include "receiverconfig/DecimationInterpreter.h"
#include "recordings/ChannelDataItem.h"
#include "vtlib/dsp/ChanParams.h"
#include "vtlib/recording/decimationScheme.h"

#include <QDateTime>
#include <QDebug>

using namespace ChannelDataCols;

namespace {
// Firmware before this version stamped decimated levels one second short of their span.
const VtVersion& levelStampFixVersion() {
    static const VtVersion v(QStringLiteral("v1.47.0"));
    return v;
}
} // namespace

ChanParams ChannelProcessInfo::toChanParams(ReceiverTypes receiver, const QDateTime& recorded, ExtFilterType filter,
                                            const QString& instrumentVersion, decimationScheme scheme) const {
    ChanParams p;
    p.empty = true;
    p.dipoleLength = 1.0;
    p.channelType = ChannelType(1);
    p.receiverType = RECEIVER_UNKNOWN;

    const auto cell = [this](int column) {
        return channelItem ? channelItem->data(column, Qt::UserRole) : QVariant();
    };
    if (!channelItem)
        qWarning() << "Channel parameters of" << channelInfo.tag << "in recording" << recordingId
                   << "made without a channel row";

    p.lpf = cell(ChanLowPassFilter).toInt();
    p.tag = cell(ChanTag).toString().toStdString();
    p.channelType = channelItem ? ChannelType(cell(ChanTypeCol).toInt()) : p.channelType;
    p.tsPath = cell(ChanBasePath).toString().toStdString();
    p.invert = cell(ChanPolarityInverted).toBool();
    if (channelItem)
        p.dipoleLength = cell(ChanDipoleLength).toDouble();

    p.receiverType = receiver;
    p.azimuth = azimuth; // copied as held, see the field
    p.recordingId = recordingId.toStdString();
    p.recStartTime = recorded.isValid() ? uint32_t(recorded.toSecsSinceEpoch()) : 0u;
    p.extFilter = filter;

    p.sensorType = SensorType(cell(ChanSensorTypeIdx).toInt());
    p.sensorCalFile = sensorCalFile.toStdString();
    p.rxCalFile = receiverCalFile.toStdString();
    if (channelItem)
        p.rxChanModuleType = RxChanModuleType(cell(ChanModuleTypeCol).toInt());
    p.posResistance = cell(ChanPositiveResistance).toDouble();
    p.negResistance = cell(ChanNegativeResistance).toDouble();

    p.empty = false;

    const bool oldFirmware = VtVersion(instrumentVersion) < levelStampFixVersion();
    const DecimationInterpreter levels(receiver, scheme);
    for (const DecimationLevel& level : levels.decLevelsInfo) {
        int8_t offset = 0;
        if (oldFirmware && level.segmentLength != 0 && level.fileExtension != ".td_96k")
            offset = int8_t(level.segmentLength - 1);
        p.levelTimeCorrections.push_back(offset);
    }
    return p;
}
