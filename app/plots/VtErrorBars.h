#pragma once

#include <qcustomplot.h>

#include <QPair>

// Error bars whose whiskers may sit on one side of the bar only, and whose minus bar on a
// logarithmic error axis mirrors the plus bar on screen (a minus error reaching zero or below
// has no place on a log axis, and a symmetric error should look symmetric).
class VtErrorBars : public QCPErrorBars {
    Q_OBJECT
public:
    enum ErrorSide { esBoth = 0, esLeft = 1, esRight = 2 };
    Q_ENUM(ErrorSide)

    VtErrorBars(QCPAxis* keyAxis, QCPAxis* valueAxis);

    // Set directly after creation; no setter.
    ErrorSide errorSide = esBoth;

    // Pixel span of a whisker around the bar's pixel position c on the orthogonal axis.
    static QPair<double, double> whiskerSpan(double c, double whiskerWidth, ErrorSide side);
    // End pixel of the minus bar: mirrored around the point on a log axis, else the library's.
    static double minusEndPixel(const QCPAxis* errorAxis, double centreCoord, double centrePixel,
                                double errorMinus, double errorPlus);

    // The lines of the bar at data index, appended to the two vectors.
    void errorBarLines(int index, QVector<QLineF>& backbones, QVector<QLineF>& whiskers) const;

protected:
    void draw(QCPPainter* painter) override;
};
