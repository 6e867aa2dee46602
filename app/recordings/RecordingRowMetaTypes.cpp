/*
 * Registers the types held by recording and channel rows with Qt's meta-type system under fixed
 * names, so QVariants and queued signals can carry them.
 */
#include "recordings/RecordingRowMetaTypes.h"

#include "vtlib/recording/VtChannel.h"

#include <QGeoCoordinate>

void registerRecordingRowMetaTypes() {
    // The function-local static's initializer runs once, thread-safely, on the first call; later
    // calls only read the flag.
    static const bool registered = [] {
        qRegisterMetaType<RecordingType>("RecordingType");
        qRegisterMetaType<ChannelMap>("ChannelMap");
        qRegisterMetaType<ChannelType>("ChannelType");
        qRegisterMetaType<DipoleLocRef>("DipoleLocRef");
        qRegisterMetaType<QVector<std::string>>("QVector<string>");
        qRegisterMetaType<std::shared_ptr<VtChannel>>("shared_ptr<VtChannel>");
        qRegisterMetaType<WarningInfo>("WarningInfo");
        qRegisterMetaType<QTimeZone>("QTimeZone");
        qRegisterMetaType<QGeoCoordinate>("QGeoCoordinate");
        qRegisterMetaType<decimationScheme>("decimationScheme");
        return true;
    }();
    (void)registered;
}
