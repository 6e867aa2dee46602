#include "receditors/VtEventFilter.h"

VtEventFilter::VtEventFilter(QObject* parent) : WheelGuard(parent) {}
