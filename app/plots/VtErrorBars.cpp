/*
 * Draws error bars like QCPErrorBars but with its own geometry for each bar. draw walks the
 * visible data segments, unselected first, and asks errorBarLines for each bar's backbone and
 * whisker lines, drawing them in two batches per segment. errorBarLines works in pixels along the
 * error axis, and whiskerSpan lets errorSide put the whiskers on one side of the bar or on both.
 */
#include "plots/VtErrorBars.h"

VtErrorBars::VtErrorBars(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPErrorBars(keyAxis, valueAxis) {}

// Returns the pixel extent of a whisker across the bar centre c. Example: c 100 and width 10 give
// 95..100 for left, 100..105 for right and 95..105 for both.
QPair<double, double> VtErrorBars::whiskerSpan(double c, double whiskerWidth, ErrorSide side) {
    switch (side) {
    case esLeft:
        return {c - whiskerWidth * 0.5, c};
    case esRight:
        return {c, c + whiskerWidth * 0.5};
    case esBoth:
    default:
        return {c - whiskerWidth * 0.5, c + whiskerWidth * 0.5};
    }
}

// On a log axis the minus end is placed the plus bar's pixel length below the centre, so
// errorMinus is unused there. Example: a centre of 10 with a plus error of 10 ends at the pixel of
// 20, and the minus end lands at the pixel of 5.
double VtErrorBars::minusEndPixel(const QCPAxis* errorAxis, double centreCoord, double centrePixel,
                                  double errorMinus, double errorPlus) {
    if (errorAxis->scaleType() == QCPAxis::stLogarithmic)
        return centrePixel - (errorAxis->coordToPixel(centreCoord + errorPlus) - centrePixel);
    return errorAxis->coordToPixel(centreCoord - errorMinus);
}

void VtErrorBars::errorBarLines(int index, QVector<QLineF>& backbones, QVector<QLineF>& whiskers) const {
    // Skips indexes outside the bar data and points whose pixel position is NaN.
    if (!mDataPlottable || index < 0 || index >= mDataContainer->size())
        return;
    const QCPErrorBarsData& bar = mDataContainer->at(index);
    const QPointF centrePixel = mDataPlottable->interface1D()->dataPixelPosition(index);
    if (qIsNaN(centrePixel.x()) || qIsNaN(centrePixel.y()))
        return;
    // For value errors the bar runs along the value axis with whiskers across the key axis; key
    // errors swap the two axes.
    const QCPAxis* errorAxis = mErrorType == etValueError ? mValueAxis.data() : mKeyAxis.data();
    const QCPAxis* orthoAxis = mErrorType == etValueError ? mKeyAxis.data() : mValueAxis.data();
    const bool errorVertical = errorAxis->orientation() == Qt::Vertical;
    const double centreErrorPixel = errorVertical ? centrePixel.y() : centrePixel.x();
    const double centreOrthoPixel =
        orthoAxis->orientation() == Qt::Horizontal ? centrePixel.x() : centrePixel.y();
    const double centreErrorCoord = errorAxis->pixelToCoord(centreErrorPixel);
    // The backbone starts half the symbol gap from the centre; pixelOrientation gives the sign for
    // the axis direction.
    const double symbolGap = mSymbolGap * 0.5 * errorAxis->pixelOrientation();
    const QPair<double, double> whisker = whiskerSpan(centreOrthoPixel, mWhiskerWidth, errorSide);

    // A non-finite end drops both the backbone and the whisker. The backbone is kept only if it
    // runs the expected way from its gap-offset start, so a bar shorter than half the gap keeps
    // only its whisker.
    auto addBar = [&](double start, double end, bool forward) {
        if (!qIsFinite(end))
            return;
        if (errorVertical) {
            // Pixel rows grow downwards, so a forward (plus) bar runs towards smaller rows.
            if (((start > end) == forward) != errorAxis->rangeReversed())
                backbones.append(QLineF(centreOrthoPixel, start, centreOrthoPixel, end));
            whiskers.append(QLineF(whisker.first, end, whisker.second, end));
        } else {
            if (((start < end) == forward) != errorAxis->rangeReversed())
                backbones.append(QLineF(start, centreOrthoPixel, end, centreOrthoPixel));
            whiskers.append(QLineF(end, whisker.first, end, whisker.second));
        }
    };

    // A NaN error draws nothing on that side.
    if (!qIsNaN(bar.errorPlus))
        addBar(centreErrorPixel + symbolGap, errorAxis->coordToPixel(centreErrorCoord + bar.errorPlus), true);
    if (!qIsNaN(bar.errorMinus))
        addBar(centreErrorPixel - symbolGap,
               minusEndPixel(errorAxis, centreErrorCoord, centreErrorPixel, bar.errorMinus, bar.errorPlus),
               false);
}

// The library's error-bar drawing with our bar geometry.
void VtErrorBars::draw(QCPPainter* painter) {
    if (!mDataPlottable)
        return;
    if (!mKeyAxis || !mValueAxis) {
        qDebug() << Q_FUNC_INFO << "invalid key or value axis";
        return;
    }
    // A zero-width key range or an empty container leaves nothing to draw.
    if (mKeyAxis.data()->range().size() <= 0 || mDataContainer->isEmpty())
        return;

    // When the data plottable's sort key is not its main key, visibility is checked per bar.
    const bool checkPointVisibility = !mDataPlottable->interface1D()->sortKeyIsMainKey();

    applyDefaultAntialiasingHint(painter);
    painter->setBrush(Qt::NoBrush);
    QList<QCPDataRange> selectedSegments, unselectedSegments, allSegments;
    getDataSegments(selectedSegments, unselectedSegments);
    // Unselected segments come first, so selected bars are drawn over them; isSelectedSegment
    // relies on this order.
    allSegments << unselectedSegments << selectedSegments;
    QVector<QLineF> backbones, whiskers;
    for (int i = 0; i < allSegments.size(); ++i) {
        QCPErrorBarsDataContainer::const_iterator begin, end;
        getVisibleDataBounds(begin, end, allSegments.at(i));
        if (begin == end)
            continue;

        const bool isSelectedSegment = i >= unselectedSegments.size();
        if (isSelectedSegment && mSelectionDecorator)
            mSelectionDecorator->applyPen(painter);
        else
            painter->setPen(mPen);
        // Square caps would extend each line past its end by half the pen width, so they are
        // replaced with flat caps.
        if (painter->pen().capStyle() == Qt::SquareCap) {
            QPen capFixPen(painter->pen());
            capFixPen.setCapStyle(Qt::FlatCap);
            painter->setPen(capFixPen);
        }
        backbones.clear();
        whiskers.clear();
        for (auto it = begin; it != end; ++it) {
            // The container index is used by errorBarLines to look up both the bar and the data
            // point's pixel position.
            const int index = int(it - mDataContainer->constBegin());
            if (!checkPointVisibility || errorBarVisible(index))
                errorBarLines(index, backbones, whiskers);
        }
        painter->drawLines(backbones);
        painter->drawLines(whiskers);
    }

    // The selection decoration is drawn once, after all segments.
    if (mSelectionDecorator)
        mSelectionDecorator->drawDecoration(painter, selection());
}
