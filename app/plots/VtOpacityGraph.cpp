/*
 * Extends QCPGraph so that every point carries an opacity, kept in mAlphas at the same index as
 * the point in the data container. Each addData and setData overload with keys and values ends in
 * mergePoints, which sorts and merges old and new points together with their opacities. It writes
 * keys and values back to the container and stores the opacities beside them, or none when every
 * point is opaque. At draw time, draw repeats the graph's segment loop, getScatters maps each
 * visible, decimated point back to its stored opacity, and drawScatterPlot scales the painter's
 * opacity point by point. When mAlphas is empty or its length differs from the container's, every
 * point counts as fully opaque.
 */
#include "plots/VtOpacityGraph.h"

#include "plots/VtScatterStyle.h"

#include <algorithm>

namespace {
// Compares keys only, so stable_sort and merge keep points with equal keys in their given order.
bool keyLess(const VtGraphData& a, const VtGraphData& b) {
    return a.key < b.key;
}

// Matches a decimated point to a stored one by key and value; NaN never equals itself, so two NaN
// values are treated as equal here.
bool samePoint(const QCPGraphData& a, const QCPGraphData& b) {
    return a.key == b.key && (a.value == b.value || (qIsNaN(a.value) && qIsNaN(b.value)));
}
} // namespace

VtOpacityGraph::VtOpacityGraph(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {}

// The size check ties mAlphas to the container: if points change through a path that skips
// mergePoints, the sizes differ and every point reads as opaque.
bool VtOpacityGraph::hasOwnAlphas() const {
    return !mAlphas.isEmpty() && mAlphas.size() == mDataContainer->size();
}

double VtOpacityGraph::alphaAt(int index) const {
    if (hasOwnAlphas() && index >= 0 && index < mAlphas.size())
        return mAlphas.at(index);
    return 1.0;
}

// An index out of range gives a default-constructed VtGraphData; otherwise the stored key and
// value are paired with the point's opacity.
VtGraphData VtOpacityGraph::pointAt(int index) const {
    if (index < 0 || index >= mDataContainer->size())
        return VtGraphData();
    const QCPGraphData& d = *(mDataContainer->constBegin() + index);
    return VtGraphData(d.key, d.value, alphaAt(index));
}

// Writes one opacity for each current point; points added later get their own values from
// mergePoints, which reads these ones back through alphaAt.
void VtOpacityGraph::setAllAlphas(double alpha) {
    if (alpha == 1.0)
        mAlphas.clear(); // all opaque: no per-point work when drawing
    else
        mAlphas.fill(alpha, mDataContainer->size());
}

void VtOpacityGraph::setData(QSharedPointer<QCPGraphDataContainer> data) {
    // Clearing the opacities first means a new container is never paired with stale ones, so all
    // its points draw opaque.
    mAlphas.clear();
    QCPGraph::setData(data);
}

void VtOpacityGraph::setData(const QVector<double>& keys, const QVector<double>& values, bool alreadySorted) {
    // Clearing both beforehand makes this a replacement, so mergePoints takes its oldSize == 0
    // path.
    mDataContainer->clear();
    mAlphas.clear();
    addData(keys, values, alreadySorted);
}

void VtOpacityGraph::setData(const QVector<double>& keys, const QVector<double>& values,
                             const QVector<double>& alphas, bool alreadySorted) {
    mDataContainer->clear();
    mAlphas.clear();
    addData(keys, values, alphas, alreadySorted);
}

void VtOpacityGraph::addData(const QVector<double>& keys, const QVector<double>& values, bool alreadySorted) {
    if (keys.size() != values.size())
        qDebug() << Q_FUNC_INFO << "keys and values have different sizes:" << keys.size() << values.size();
    // Entries beyond the shorter vector are dropped: 5 keys and 4 values give 4 points.
    const int n = qMin(keys.size(), values.size());
    QVector<VtGraphData> points(n);
    for (int i = 0; i < n; ++i)
        points[i] = VtGraphData(keys.at(i), values.at(i));
    mergePoints(std::move(points), alreadySorted);
}

void VtOpacityGraph::addData(const QVector<double>& keys, const QVector<double>& values,
                             const QVector<double>& alphas, bool alreadySorted) {
    if (keys.size() != values.size() || keys.size() != alphas.size())
        qDebug() << Q_FUNC_INFO << "keys and values or keys and alpha have different sizes:" << keys.size()
                 << values.size() << alphas.size();
    // The shortest of the three vectors sets the count, and the extra entries of the others are
    // dropped.
    const int n = qMin(keys.size(), qMin(values.size(), alphas.size()));
    QVector<VtGraphData> points(n);
    for (int i = 0; i < n; ++i)
        points[i] = VtGraphData(keys.at(i), values.at(i), alphas.at(i));
    mergePoints(std::move(points), alreadySorted);
}

void VtOpacityGraph::addData(double key, double value) {
    addData(key, value, 1.0);
}

void VtOpacityGraph::addData(double key, double value, double alpha) {
    // A single point is already sorted.
    mergePoints(QVector<VtGraphData>{VtGraphData(key, value, alpha)}, true);
}

// Sorts the new points by key (ties keep their order) and merges them with the stored ones the
// way the library's container does: new points that all lie at or before the first stored key
// go in front, otherwise stored points come first among equal keys. The opacities follow.
void VtOpacityGraph::mergePoints(QVector<VtGraphData> points, bool alreadySorted) {
    if (points.isEmpty())
        return;
    if (!alreadySorted)
        std::stable_sort(points.begin(), points.end(), keyLess);

    const int oldSize = mDataContainer->size();
    QVector<VtGraphData> merged;
    if (oldSize == 0) {
        merged = std::move(points);
    } else {
        QVector<VtGraphData> old(oldSize);
        auto it = mDataContainer->constBegin();
        for (int i = 0; i < oldSize; ++i, ++it)
            old[i] = VtGraphData(it->key, it->value, alphaAt(i));
        merged.resize(oldSize + points.size());
        // Example: stored keys {2, 3} and new {1, 2}; 2 is not less than 2, so the new points go
        // in front, giving {1, new 2, old 2, 3}; new {1, 4} is merged to {1, 2, 3, 4}.
        if (!(old.first().key < points.last().key))
            std::copy(old.cbegin(), old.cend(), std::copy(points.cbegin(), points.cend(), merged.begin()));
        else
            std::merge(old.cbegin(), old.cend(), points.cbegin(), points.cend(), merged.begin(), keyLess);
    }

    QVector<QCPGraphData> data(merged.size());
    QVector<double> alphas(merged.size());
    bool allOpaque = true;
    for (int i = 0; i < merged.size(); ++i) {
        data[i].key = merged.at(i).key;
        data[i].value = merged.at(i).value;
        alphas[i] = merged.at(i).alpha;
        allOpaque = allOpaque && alphas[i] == 1.0;
    }
    // The sorted flag is true because merged is already in key order.
    mDataContainer->set(data, true);
    // Storing no opacities when all are 1.0 keeps hasOwnAlphas false, so drawing skips the
    // per-point lookup.
    if (allOpaque)
        mAlphas.clear();
    else
        mAlphas = std::move(alphas);
}

void VtOpacityGraph::getScatters(QVector<QPointF>* scatters, QVector<double>* alphas,
                                 const QCPDataRange& dataRange) const {
    if (!scatters)
        return;
    QCPAxis* keyAxis = mKeyAxis.data();
    QCPAxis* valueAxis = mValueAxis.data();
    if (!keyAxis || !valueAxis) {
        qDebug() << Q_FUNC_INFO << "invalid key or value axis";
        scatters->clear();
        return;
    }

    QCPGraphDataContainer::const_iterator begin, end;
    getVisibleDataBounds(begin, end, dataRange);
    if (begin == end) {
        scatters->clear();
        if (alphas)
            alphas->clear();
        return;
    }

    // The library's decimation picks whole points in key order, so each picked point is
    // found again by walking the container forward once; only its survivors reach the loop below.
    QVector<QCPGraphData> data;
    getOptimizedScatterData(&data, begin, end);

    // Opacities default to 1.0, so points left unmatched stay opaque.
    QVector<double> pointAlphas(data.size(), 1.0);
    if (hasOwnAlphas()) {
        const auto first = mDataContainer->constBegin();
        auto it = begin;
        for (int i = 0; i < data.size() && it != end; ++i) {
            // The walk only moves forward, so its cost is linear in the visible points; if a point
            // is never found, it and all later points keep 1.0.
            while (it != end && !samePoint(*it, data.at(i)))
                ++it;
            if (it == end)
                break;
            // The iterator's distance from the container's start is the point's index in mAlphas.
            pointAlphas[i] = mAlphas.at(int(it - first));
            ++it;
        }
    }

    // Data and opacities are reversed together so that they stay paired index by index.
    if (keyAxis->rangeReversed() != (keyAxis->orientation() == Qt::Vertical)) {
        std::reverse(data.begin(), data.end());
        std::reverse(pointAlphas.begin(), pointAlphas.end());
    }

    scatters->clear();
    scatters->reserve(data.size());
    if (alphas) {
        alphas->clear();
        alphas->reserve(data.size());
    }
    const bool verticalKey = keyAxis->orientation() == Qt::Vertical;
    for (int i = 0; i < data.size(); ++i) {
        const QCPGraphData& d = data.at(i);
        // A NaN value adds neither a scatter nor an opacity, so both outputs keep the same length.
        if (qIsNaN(d.value))
            continue;
        if (verticalKey)
            scatters->append(QPointF(valueAxis->coordToPixel(d.value), keyAxis->coordToPixel(d.key)));
        else
            scatters->append(QPointF(keyAxis->coordToPixel(d.key), valueAxis->coordToPixel(d.value)));
        if (alphas)
            alphas->append(pointAlphas.at(i));
    }
}

void VtOpacityGraph::drawScatterPlot(QCPPainter* painter, const QVector<QPointF>& scatters,
                                     const QVector<double>& alphas, const QCPScatterStyle& style) const {
    applyScattersAntialiasingHint(painter);
    style.applyTo(painter, mPen);
    const qreal baseOpacity = painter->opacity();
    // Solid squares are drawn in the pen colour through VtScatterStyle instead of style.drawShape.
    const bool solidSquare = VtScatterStyle::isSolidSquare(style);
    const QColor penColor = painter->pen().color();
    qreal current = baseOpacity;
    for (int i = 0; i < scatters.size(); ++i) {
        // Opacity is relative to the painter's: a base of 0.8 and an alpha of 0.5 draw at 0.4;
        // points past the end of alphas get 0 and are skipped.
        const qreal opacity = baseOpacity * (i < alphas.size() ? alphas.at(i) : 0.0);
        // The painter's opacity is set only when it changes, which avoids repeated state changes
        // for runs of equal opacity.
        if (opacity != current) {
            painter->setOpacity(opacity);
            current = opacity;
        }
        if (opacity <= 0.0)
            continue;
        const QPointF& p = scatters.at(i);
        if (solidSquare)
            VtScatterStyle::drawSolidSquare(painter, p.x(), p.y(), style.size(), penColor);
        else
            style.drawShape(painter, p.x(), p.y());
    }
    // Restores the painter's opacity for whatever is drawn next.
    painter->setOpacity(baseOpacity);
}

// The library's graph drawing, step by step, with opacities passed from getScatters to
// drawScatterPlot.
void VtOpacityGraph::draw(QCPPainter* painter) {
    if (!mKeyAxis || !mValueAxis) {
        qDebug() << Q_FUNC_INFO << "invalid key or value axis";
        return;
    }
    // Nothing is drawn for a key range of zero width or for an empty container.
    if (mKeyAxis.data()->range().size() <= 0 || mDataContainer->isEmpty())
        return;
    if (mLineStyle == lsNone && mScatterStyle.isNone())
        return;

    QVector<QPointF> lines, scatters;
    QVector<double> alphas;

    QList<QCPDataRange> selectedSegments, unselectedSegments, allSegments;
    getDataSegments(selectedSegments, unselectedSegments);
    allSegments << unselectedSegments << selectedSegments;
    // Unselected segments come first in allSegments, so selected ones are painted over them.
    for (int i = 0; i < allSegments.size(); ++i) {
        const bool isSelectedSegment = i >= unselectedSegments.size();
        // Unselected segments reach to the bordering selected point so the line has no gap.
        const QCPDataRange lineDataRange =
            isSelectedSegment ? allSegments.at(i) : allSegments.at(i).adjusted(-1, 1);
        getLines(&lines, lineDataRange);

        if (isSelectedSegment && mSelectionDecorator)
            mSelectionDecorator->applyBrush(painter);
        else
            painter->setBrush(mBrush);
        // The fill is drawn with no pen, before the line and the scatters.
        painter->setPen(Qt::NoPen);
        drawFill(painter, &lines);

        if (mLineStyle != lsNone) {
            if (isSelectedSegment && mSelectionDecorator)
                mSelectionDecorator->applyPen(painter);
            else
                painter->setPen(mPen);
            painter->setBrush(Qt::NoBrush);
            if (mLineStyle == lsImpulse)
                drawImpulsePlot(painter, lines);
            else
                drawLinePlot(painter, lines);
        }

        QCPScatterStyle finalScatterStyle = mScatterStyle;
        if (isSelectedSegment && mSelectionDecorator)
            finalScatterStyle = mSelectionDecorator->getFinalScatterStyle(mScatterStyle);
        if (!finalScatterStyle.isNone()) {
            // Scatters use the segment's own range, without the line's widening, so no border
            // point is drawn twice.
            getScatters(&scatters, &alphas, allSegments.at(i));
            drawScatterPlot(painter, scatters, alphas, finalScatterStyle);
        }
    }

    // The selection decoration is drawn last, over every segment.
    if (mSelectionDecorator)
        mSelectionDecorator->drawDecoration(painter, selection());
}

void VtOpacityGraph::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const {
    // Styles other than a solid square keep the graph's usual legend icon.
    if (!VtScatterStyle::isSolidSquare(mScatterStyle)) {
        QCPGraph::drawLegendIcon(painter, rect);
        return;
    }
    if (mBrush.style() != Qt::NoBrush) {
        applyFillAntialiasingHint(painter);
        // The fill band runs from the icon's vertical middle down a third of its height.
        painter->fillRect(
            QRectF(rect.left(), rect.top() + rect.height() / 2.0, rect.width(), rect.height() / 3.0), mBrush);
    }
    if (mLineStyle != lsNone) {
        applyDefaultAntialiasingHint(painter);
        painter->setPen(mPen);
        // The line crosses the icon's middle and reaches 5 pixels past its right edge.
        painter->drawLine(QLineF(rect.left(), rect.top() + rect.height() / 2.0, rect.right() + 5,
                                 rect.top() + rect.height() / 2.0));
    }
    applyScattersAntialiasingHint(painter);
    mScatterStyle.applyTo(painter, mPen);
    // The square is capped at the icon's height so that it fits the legend row.
    const double size = qMin(mScatterStyle.size(), rect.height());
    VtScatterStyle::drawSolidSquare(painter, rect.center().x(), rect.center().y(), size,
                                    painter->pen().color());
}
