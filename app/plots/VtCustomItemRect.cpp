/*
 * Draws a magnitude/phase mask range as bands between firstKey and lastKey, which must be set
 * before drawing. The inherited amplitude and phase items carry the usual bands. extraItem, a
 * third item on the phase rect, carries a second band only while the range wraps. wrapped records
 * that state for visibility, layering and getExtraItem. All three items are made unselectable, so
 * the bands are for display only.
 */
#include "plots/VtCustomItemRect.h"

VtCustomItemRect::VtCustomItemRect(QCustomPlot* plot, QCPAxisRect* amplitudeRect, QCPAxisRect* phaseRect,
                                   CurveType curve, QObject* parent)
    : VtDblItemRect(plot, amplitudeRect, phaseRect, curve, parent),
      extraItem(new VtRectItem(phaseRect, curve, PhaseRangeType, plot, false)) {
    extraItem->setLowItemOpacity();
    extraItem->setLayer(QStringLiteral("background"));
    amplitudeItem->setSelectable(false);
    phaseItem->setSelectable(false);
    extraItem->setSelectable(false);
}

void VtCustomItemRect::drawPolarRangesItem(MPMaskRange range) {
    amplitudeItem->setVisible(true);
    phaseItem->setVisible(true);
    amplitudeItem->drawItem(QPointF(firstKey, range.magMax), QPointF(lastKey, range.magMin));
    // Example: a start of 170 and an end of -170 wraps and gives the bands 170..180 and
    // -180..-170.
    if (range.phaseStart <= range.phaseEnd) {
        extraItem->setVisible(false);
        wrapped = false;
        phaseItem->drawItem(QPointF(firstKey, range.phaseEnd), QPointF(lastKey, range.phaseStart));
    } else {
        // The range wraps through +-180: one band up to 180, one from -180.
        extraItem->setVisible(true);
        extraItem->drawItem(QPointF(firstKey, 180.0), QPointF(lastKey, range.phaseStart));
        phaseItem->drawItem(QPointF(firstKey, range.phaseEnd), QPointF(lastKey, -180.0));
        wrapped = true;
    }
}

void VtCustomItemRect::setItemsVisible(bool visible) {
    VtDblItemRect::setItemsVisible(visible);
    // extraItem stays hidden when the range does not wrap, even when visible is true.
    extraItem->setVisible(visible && wrapped);
}

VtRectItem* VtCustomItemRect::getExtraItem() const {
    return wrapped ? extraItem : nullptr;
}

void VtCustomItemRect::setLayer(QString name) {
    if (wrapped)
        extraItem->setLayer(name);
    amplitudeItem->setLayer(name);
    phaseItem->setLayer(name);
}
