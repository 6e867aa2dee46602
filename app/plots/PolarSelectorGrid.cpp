// PolarSelector: the angle lines and rings of the grid and their labels.
#include "plots/PolarSelector.h"
#include "plots/PolarSelectorParts.h"

#include <cmath>

using namespace PolarParts;

// Rebuilds the angle lines before the rings, then fits the view. drawAngleGrid recomputes
// fullViewRadius, and drawRadiusGrid places its labels by angleLineCount rather than by the lines
// just drawn.
void PolarSelector::drawGrid(bool doReplot) {
    drawAngleGrid(angleLineCount);
    drawRadiusGrid(radiusCircleCount);
    shrinkToFit(currentViewRadius(), doReplot);
}

// Draws n diameters through the centre, a = i·pi/n apart, each with a label at both ends. For n =
// 4 that gives 0°, 45°, 90° and 135°, ending at −180°, −135°, −90° and −45°. The lists grow in
// step: line i is angleLines[i], its start label is angleLabels[2i], its end label is
// angleLabels[2i+1], and its angle is gridAngles[i].
void PolarSelector::drawAngleGrid(unsigned n) {
    for (QCPItemLine* line : angleLines)
        plot->removeItem(line);
    for (QCPItemText* label : angleLabels)
        plot->removeItem(label);
    angleLines.clear();
    angleLabels.clear();
    gridAngles.clear();
    // Set even when n is 0. The lines reach this radius, beyond the outermost ring at 1.1 × the
    // data radius.
    fullViewRadius = dataRadius * 1.21;
    if (n == 0)
        return;

    const double R = fullViewRadius;
    // Whole degrees per line. For n = 6 the step is 30, so the start labels read 0…150 and the end
    // labels −180…−30.
    const int degreeStep = 180 / static_cast<int>(n);
    for (unsigned i = 0; i < n; ++i) {
        const double a = i * kPi / n;
        auto* line = new QCPItemLine(plot);
        placeInPlotCoords(line, axisRect);
        line->start->setCoords(R * std::cos(a), R * std::sin(a));
        line->end->setCoords(-R * std::cos(a), -R * std::sin(a));
        line->setPen(QPen(Qt::gray));
        line->setLayer(kGridLayer);
        angleLines.append(line);

        QString startText, endText;
        if (phaseUnit == 1) {
            startText = QString::number(a, 'g', 7) + " RAD";
            endText = i == 0 ? QString(kPlusMinus) + "3.14 RAD" : QString::number(a - kPi, 'g', 7) + " RAD";
        } else {
            const int d = static_cast<int>(i) * degreeStep;
            startText = QString::number(d) + kDegree;
            endText = i == 0 ? QString(kPlusMinus) + "180" + kDegree : QString::number(d - 180) + kDegree;
        }
        for (int end = 0; end < 2; ++end) {
            auto* label = new QCPItemText(plot);
            // Anchored to the line's end point, so the label follows the line; coordinates (0, 0)
            // mean exactly on that point.
            label->position->setParentAnchor(end == 0 ? line->start : line->end);
            label->position->setCoords(0, 0);
            // Each label stands inside the grid's end, so the fitted view, whose margin is a share
            // of the radius, never cuts it on a small plot.
            const double c = end == 0 ? std::cos(a) : -std::cos(a);
            const double sn = end == 0 ? std::sin(a) : -std::sin(a);
            const Qt::Alignment horizontal = c > 0.3 ? Qt::AlignRight : c < -0.3 ? Qt::AlignLeft : Qt::AlignHCenter;
            const Qt::Alignment vertical = sn > 0.3 ? Qt::AlignTop : sn < -0.3 ? Qt::AlignBottom : Qt::AlignVCenter;
            label->setPositionAlignment(horizontal | vertical);
            label->setFont(smallFont(font()));
            // The white box hides the grid line running under the text.
            label->setBrush(QBrush(Qt::white, Qt::SolidPattern));
            label->setTextAlignment(Qt::AlignLeft);
            label->setPen(QPen(Qt::transparent));
            label->setLayer(kGridLayer);
            label->setClipToAxisRect(true);
            label->setClipAxisRect(axisRect);
            label->setText(end == 0 ? startText : endText);
            angleLabels.append(label);
        }
        // Kept so setPhaseUnit can relabel the lines without redrawing them.
        gridAngles.append(a);
    }
}

void PolarSelector::drawRadiusGrid(unsigned n) {
    for (QCPItemEllipse* circle : radiusCircles)
        plot->removeItem(circle);
    for (QCPItemText* label : radiusLabels)
        plot->removeItem(label);
    radiusCircles.clear();
    radiusLabels.clear();
    if (n == 0)
        return;
    // Rings sit at k·step for k = 1..n, the last at 1.1 × the data radius. With a data radius of
    // 10 and n = 5 they fall at 2.2, 4.4, …, 11.
    const double step = dataRadius * 1.1 / n;
    // With 4 angle lines this is pi/2 + pi/8, i.e. 112.5°.
    const double ringLabelAngle = angleLineCount > 0 ? kPi / 2 + kPi / (2 * angleLineCount) : kPi / 2;
    for (unsigned k = 1; k <= n; ++k) {
        const double r = k * step;
        auto* circle = new QCPItemEllipse(plot);
        placeInPlotCoords(circle, axisRect);
        circle->topLeft->setCoords(-r, r);
        circle->bottomRight->setCoords(r, -r);
        circle->setPen(QPen(Qt::gray));
        circle->setLayer(kGridLayer);
        radiusCircles.append(circle);

        // Half-way between two angle lines left of the vertical one, hanging inside the ring: the
        // angle labels sit on the lines' ends, beyond the outermost ring.
        auto* label = new QCPItemText(plot);
        placeInPlotCoords(label, axisRect);
        label->position->setCoords(r * std::cos(ringLabelAngle), r * std::sin(ringLabelAngle));
        label->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setFont(smallFont(font()));
        label->setTextAlignment(Qt::AlignTop);
        label->setPen(QPen(Qt::transparent));
        label->setBrush(QBrush(QColor(255, 255, 255, 180)));
        label->setLayer(kGridLayer);
        // The text is the ring's plot radius raised to `power`, to three significant digits. With
        // power 2, a ring at 3 reads "9".
        label->setText(QString::number(std::pow(r, power), 'g', 3));
        radiusLabels.append(label);
    }
}

// Works in pixels from the current axis ranges and rect. The angle labels inside the frame are
// claimed first. Each ring label, from the outermost inward, is then shown only if it lies wholly
// inside the frame and overlaps nothing already claimed. A hidden label claims nothing, so the
// ring inside it is tested against the remaining claims.
void PolarSelector::thinRingLabels() {
    // Rings lie a fixed share of the radius apart while their values keep their size: on a small
    // plot a value would cover its neighbour's or an angle. The outer rings' values are kept first.
    const auto box = [](const QCPItemText* t) {
        return QRectF(t->topLeft->pixelPosition(), t->bottomRight->pixelPosition()).normalized();
    };
    const QRectF frame = axisRect->rect();
    QVector<QRectF> taken;
    for (const QCPItemText* angle : qAsConst(angleLabels))
        if (frame.intersects(box(angle)))
            taken.append(box(angle));
    // radiusLabels were appended innermost first, so walking backward starts at the outer ring.
    for (int i = radiusLabels.size() - 1; i >= 0; --i) {
        QCPItemText* ring = radiusLabels.at(i);
        const QRectF r = box(ring);
        const bool free = frame.contains(r) && std::none_of(taken.cbegin(), taken.cend(),
                                                            [&r](const QRectF& t) { return t.intersects(r); });
        ring->setVisible(free);
        if (free)
            taken.append(r);
    }
}

// Rewrites only the texts of the existing labels; units other than 0 and 1, or the current unit,
// leave everything as it is. Degree labels are derived here from the stored angle, to seven
// significant digits.
void PolarSelector::setPhaseUnit(PhaseUnit unit) {
    if (unit == phaseUnit || (unit != 0 && unit != 1))
        return;
    const int lines = angleLines.size();
    // Pairs line i with labels 2i and 2i+1, the order in which drawAngleGrid appends them.
    for (int i = 0; i < lines && 2 * i + 1 < angleLabels.size(); ++i) {
        QCPItemText* startLabel = angleLabels.at(2 * i);
        QCPItemText* endLabel = angleLabels.at(2 * i + 1);
        // value() yields 0.0 for an index beyond the stored angles.
        const double a = gridAngles.value(i);
        if (unit == 1) {
            if (i == 0) {
                startLabel->setText(QStringLiteral("0 RAD"));
                endLabel->setText(QString(kPlusMinus) + QString::number(kPi, 'g', 7) + " RAD");
            } else {
                startLabel->setText(QString::number(a, 'g', 7) + " RAD");
                endLabel->setText(QString::number(a - kPi, 'g', 7) + " RAD");
            }
        } else {
            if (i == 0) {
                startLabel->setText(QString("0") + kDegree);
                endLabel->setText(QString(kPlusMinus) + "180" + kDegree);
            } else {
                startLabel->setText(QString::number(a * kRadToDeg, 'g', 7) + kDegree);
                endLabel->setText(QString::number((a - kPi) * kRadToDeg, 'g', 7) + kDegree);
            }
        }
    }
    // Stored last, so later calls to drawAngleGrid label in the new unit.
    phaseUnit = unit;
}
