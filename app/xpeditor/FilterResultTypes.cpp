#include "xpeditor/FilterResultTypes.h"

// The static initializer runs once, even with concurrent callers; QIntVariantMap is registered
// under three spellings so queued signals naming the map any of those ways resolve.
void registerFilterResultTypes() {
    static const bool registered = [] {
        qRegisterMetaType<RobustAlgorithm>("RobustAlgorithm");
        qRegisterMetaType<RobustResults>("RobustResults");
        qRegisterMetaType<MPMaskRange>("MPMaskRange");
        qRegisterMetaType<MPRangeResults>("MPRangeResults");
        qRegisterMetaType<QIntVariantMap>("QIntVariantMap");
        qRegisterMetaType<QIntVariantMap>("QMap<int, QVariant>");
        qRegisterMetaType<QIntVariantMap>("QMap<int,QVariant>");
        return true;
    }();
    (void)registered;
}
