#pragma once

#include "common/MPMaskRange.h"
#include "plots/VtDblItemRect.h"

// A magnitude/phase mask range shown over a fixed key extent: the magnitude limits as a band on
// the amplitude rect, the phase limits as a band on the phase rect, and a third band for the
// half of a phase range that wraps through +-180 degrees.
class VtCustomItemRect : public VtDblItemRect {
public:
    VtCustomItemRect(QCustomPlot* plot, QCPAxisRect* amplitudeRect, QCPAxisRect* phaseRect, CurveType curve,
                     QObject* parent = nullptr);

    void drawPolarRangesItem(MPMaskRange range);
    void setItemsVisible(bool visible);
    VtRectItem* getExtraItem() const;
    void setLayer(QString name);

    VtRectItem* extraItem;
    bool wrapped = false;
    double firstKey = 0.0; // key extent of the bands, set by the owner
    double lastKey = 0.0;
};
