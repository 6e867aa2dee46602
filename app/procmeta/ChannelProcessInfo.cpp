/*
 * Turns a channel record and its recording row into the library's channel parameters. It also
 * works out a timestamp correction for each decimation level, which depends on the instrument's
 * firmware version.
 */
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
    // Built once on first call and shared by later comparisons.
    static const VtVersion v(QStringLiteral("v1.47.0"));
    return v;
}
} // namespace

ChanParams ChannelProcessInfo::toChanParams(ReceiverTypes receiver, const QDateTime& recorded, ExtFilterType filter,
                                            const QString& instrumentVersion, decimationScheme scheme) const {
    ChanParams p;
    // These defaults stand for a channel without a row; empty stays true until every field below
    // is filled.
    p.empty = true;
    p.dipoleLength = 1.0;
    p.channelType = ChannelType(1);
    p.receiverType = RECEIVER_UNKNOWN;

    // Without a row every cell is an invalid QVariant, so numbers read as 0 and strings as empty.
    const auto cell = [this](int column) {
        return channelItem ? channelItem->data(column, Qt::UserRole) : QVariant();
    };
    if (!channelItem)
        qWarning() << "Channel parameters of" << channelInfo.tag << "in recording" << recordingId
                   << "made without a channel row";

    p.lpf = cell(ChanLowPassFilter).toInt();
    p.tag = cell(ChanTag).toString().toStdString();
    // Without a row the type stays at the default ChannelType(1) instead of the 0 an empty cell
    // would give.
    p.channelType = channelItem ? ChannelType(cell(ChanTypeCol).toInt()) : p.channelType;
    p.tsPath = cell(ChanBasePath).toString().toStdString();
    p.invert = cell(ChanPolarityInverted).toBool();
    if (channelItem)
        p.dipoleLength = cell(ChanDipoleLength).toDouble();

    p.receiverType = receiver;
    p.azimuth = azimuth; // copied as held, see the field
    p.recordingId = recordingId.toStdString();
    // An invalid recording time gives 0.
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

    p.levelTimeCorrections = levelTimeCorrections(receiver, scheme, instrumentVersion);
    return p;
}

std::vector<int8_t> ChannelProcessInfo::levelTimeCorrections(ReceiverTypes receiver, decimationScheme scheme,
                                                             const QString& instrumentVersion) {
    const bool oldFirmware = VtVersion(instrumentVersion) < levelStampFixVersion();
    const DecimationInterpreter levels(receiver, scheme);
    std::vector<DecimationLevel> list = levels.decLevelsInfo;
    // When the interpreter lists no levels or runs at full rate, a single default level with the
    // .bin extension is corrected instead.
    if (list.empty() || levels.getIsFullRateMode()) {
        DecimationLevel full; // seconds value 0: old software gives -1
        full.fileExtension = ".bin";
        list = {full};
    }
    std::vector<int8_t> out;
    out.reserve(list.size());
    for (const DecimationLevel& level : list) {
        const std::string& ext = level.fileExtension;
        // Newer firmware, and these four extensions under any firmware, need no shift.
        const bool stampedRight = !oldFirmware || ext == ".td_96k" || ext == ".td_150" || ext == ".td_30" ||
                                  ext == ".td160";
        // Otherwise the shift is segmentLength minus one: a level with segmentLength 4 gives 3.
        out.push_back(stampedRight ? int8_t(0) : int8_t(int(level.segmentLength) - 1));
    }
    return out;
}
