#pragma once

// What the polar selector's source files share: constants and small helpers of its plot.

#include <qcustomplot.h>

#include <QFont>
#include <QString>

namespace PolarParts {
inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kRadToDeg = 57.29577951308232;
inline constexpr double kDegToRad = 0.017453292519943295;
// Fitted views leave a margin of 1.2621 / 1.21 around the radius, the same margin the full view
// (1.21 x the data radius) keeps around the data.
inline constexpr double kFitMargin = 1.2621 / 1.21;
inline constexpr int kPointInfoDelayMs = 100;
inline constexpr int kSectorPoints = 40;
inline constexpr double kMinInnerRadius = 1e-9;
inline constexpr int kPngWidth = 1920;
inline constexpr int kPngHeight = 1080;
inline constexpr int kPngResolution = 96;
inline const QString kSelectorLayer = QStringLiteral("selectorLayer");
inline const QString kGridLayer = QStringLiteral("grid");
inline const QChar kDegree(0x00B0);
inline const QChar kPlusMinus(0x00B1);

inline QFont smallFont(const QFont& base) {
    QFont f(base.family());
    f.setPointSize(8);
    return f;
}

// Clips the item to the rect and places all its positions in the rect's plot coordinates.
inline void placeInPlotCoords(QCPAbstractItem* item, QCPAxisRect* rect) {
    item->setClipToAxisRect(true);
    item->setClipAxisRect(rect);
    for (QCPItemPosition* p : item->positions()) {
        p->setType(QCPItemPosition::ptPlotCoords);
        p->setAxes(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
    }
}

// Shows -r..r on the value axis and as much of x as keeps circles round.
inline void showSquare(QCPAxisRect* rect, double r) {
    const double w = rect->width();
    const double h = rect->height();
    const double aspect = (w > 0 && h > 0) ? w / h : 1.0;
    rect->axis(QCPAxis::atLeft)->setRange(-r, r);
    rect->axis(QCPAxis::atBottom)->setRange(-r * aspect, r * aspect);
}

inline void scaleAboutCentre(QCPAxis* axis, double factor) {
    axis->scaleRange(factor, axis->range().center());
}
} // namespace PolarParts
