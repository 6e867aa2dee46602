#include "procmeta/ChannelProcessInfo.h"

#include "vtlib/dsp/ChanParams.h"
#include "vtlib/recording/decimationScheme.h"

#include <QDateTime>

ChanParams ChannelProcessInfo::toChanParams(ReceiverTypes receiver, const QDateTime& recorded, ExtFilterType filter,
                                            const QString&, decimationScheme) const {
    ChanParams p;
    p.empty = false;
    p.recordingId = recordingId.toStdString();
    p.tag = channelInfo.tag.toStdString();
    p.recStartTime = recorded.isValid() ? uint32_t(recorded.toSecsSinceEpoch()) : 0u;
    p.dipoleLength = dipoleLength;
    p.azimuth = azimuth;
    p.invert = channelInfo.polarityInverted;
    p.lpf = int32_t(channelInfo.lowPass);
    p.posResistance = channelInfo.positiveResistance;
    p.negResistance = channelInfo.negativeResistance;
    p.sensorCalFile = sensorCalFile.toStdString();
    p.rxCalFile = receiverCalFile.toStdString();
    p.extFilter = filter;
    p.sensorType = SensorType(channelInfo.sensorTypeIndex);
    p.channelType = channelInfo.channelType;
    p.rxChanModuleType = getChanModule(channelInfo.channelModel.toStdString());
    p.receiverType = receiver;
    return p;
}
