/*
 * Registers the filter and group record types with Qt's meta-type system under their own names.
 */
#include "filters/FilterMetaTypes.h"

#include "filters/EvaluatorTypes.h"
#include "filters/FilterCriterion.h"
#include "filters/FilterData.h"
#include "filters/FilterDataType.h"
#include "filters/FilterUseType.h"
#include "filters/GroupData.h"
#include "filters/ModelFilterLayer.h"
#include "filters/RecordingFilterLayer.h"

void registerFilterMetaTypes() {
    // A function-local static is initialised on the first call only, and C++ makes that
    // initialisation thread-safe, so later calls do nothing.
    static const bool registered = [] {
        qRegisterMetaType<FilterCriterion>("FilterCriterion");
        qRegisterMetaType<QList<FilterCriterion>>("QList<FilterCriterion>");
        qRegisterMetaType<FilterDataType>("FilterDataType");
        qRegisterMetaType<EvaluatorTypes>("EvaluatorTypes");
        qRegisterMetaType<FilterUseType>("FilterUseType");
        qRegisterMetaType<ModelFilterLayer*>("ModelFilterLayer*");
        qRegisterMetaType<RecordingFilterLayer*>("RecordingFilterLayer*");
        qRegisterMetaType<FilterData>("FilterData");
        qRegisterMetaType<GroupData>("GroupData");
        return true;
    }();
    // The flag exists only to hold the one-time initialisation.
    Q_UNUSED(registered);
}
