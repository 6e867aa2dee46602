#pragma once

#include "plots/VTPlotDataType.h"
#include "plots/VTPlotDataTypeProp.h"

#include <QVector>
#include <functional>
#include <qcustomplot.h>

// The rules that keep an axis range inside the limits of its data type, snap logarithmic ranges
// to the type's value ladder and find keys for the point selection. Pure functions, so they can
// be checked without a plot.
class AxisRangeRules {
public:
    struct Limited {
        QCPRange range;
        int tickStep = 0; // above 0: the axis takes a fixed ticker with this step
    };

    // The range an axis of this type may show, from its current range. The table entry gives the
    // limits (rangeStart upper, rangeEnd lower) and the ladder.
    static Limited limitRange(const QCPRange& current, VTPlotDataType type, const VTPlotDataTypeProp& prop,
                              bool logarithmic);

    // The range of the data widened so that no point sits on the frame: by a twentieth of its
    // width on each side, measured in decades on a logarithmic axis. A range of one value is
    // widened by a twentieth of that value (by 1 around 0, by a twentieth of a decade when
    // logarithmic). Given the axis's length in pixels, each margin is also at least eight pixels
    // there, so markers on the outermost values stay clear of the frame on a short axis.
    static QCPRange withMargin(const QCPRange& data, bool logarithmic, int axisPixels = 0);

    // The least span a fitted linear value axis shows, so that a near-constant curve is drawn
    // flat rather than stretched over the panel: 5 degrees (0.1 rad) of phase; for other linear
    // values a tenth of the data's largest magnitude (2 when the data are all 0). 0 for types
    // without such a floor (logarithmic axes keep whole decades through their ladder).
    static double leastSpan(VTPlotDataType type, bool radians, const QCPRange& data);
    // The range widened about its centre to at least `least`.
    static QCPRange withLeastSpan(const QCPRange& range, double least);
    // The range moved outwards onto whole multiples of step, so that both ends carry a tick of a
    // fixed ticker with that step; unchanged for a step that is not above 0.
    static QCPRange toWholeSteps(const QCPRange& range, double step);
    // The range moved outwards onto whole steps of the step stepFor gives for its span. A wider
    // range may take a coarser step, so rounds follow until the step settles; `step` gets the step
    // of the last round (0 when stepFor gives none).
    static QCPRange onTicks(const QCPRange& range, const std::function<double(double span)>& stepFor,
                            double* step = nullptr);

    // Powers of ten from 10^fromExponent to 10^toExponent, both included, in that order: the
    // ladder of a logarithmic data type.
    static QList<double> decadeLadder(int fromExponent, int toExponent);
    // Whether snapping to the ladder applies to an axis of this type and scale.
    static bool snaps(VTPlotDataType type, bool logarithmic, const QList<double>& ladder);
    // The current range moved onto ladder values: outwards to whole rungs with expand, otherwise
    // each bound to the nearer rung (switching at 0.30103, log10(2), of the larger rung).
    static QCPRange snapToLadder(const QCPRange& current, const QList<double>& ladder, bool expand);

    // Tick step of a phase axis: the finest that keeps the labels 1.2 label heights apart, among
    // 60, 90 and 180 degrees (1, 2, 3 rad), and also 1, 2, 5, 10, 15 and 30 degrees (0.02, 0.05,
    // 0.1, 0.2, 0.25, 0.5 rad) where a narrow range then keeps to at most eight ticks.
    static double phaseTickStep(bool radians, double span, int axisHeight, int labelHeight);
    // Tick step of a signal-ratio axis: the finest of 0.2, 0.5 and 1 that keeps the labels 1.2
    // label heights apart.
    static double ratioTickStep(double span, int axisHeight, int labelHeight);

    // Tick step of a linear axis that keeps its labels 1.5 label heights apart: 1, 2, 2.5 or 5
    // times a power of ten; 0 for an empty span or axis.
    static double readableTickStep(double span, int axisHeight, int labelHeight);
    // Ticks of a linear value axis that label both ends without widening its range, so a curve
    // that fills the axis keeps filling it: at each end the round value (a 1, 2 or 5 step not
    // above a twentieth of the span) nearest to it but half a label height inside, so that the
    // label's text stays beside the axis; between them the multiples of readableTickStep that
    // stand 1.5 label heights clear of the end ticks. An axis too low for two labels one label
    // height apart gets the multiples of readableTickStep alone. Empty for an empty span or axis.
    static QVector<double> endLabelledTicks(const QCPRange& range, int axisHeight, int labelHeight);
    // The same on a logarithmic axis, in decades: each end rounded inwards to a 1, 2 or 5 step
    // (not above the change a twentieth of the span makes there) half a label height inside, and
    // between them the decades that stand 1.5 label heights apart and clear of the ends. An axis
    // too low for two end labels gets the decades alone. Empty for a range not above 0 or an
    // empty axis.
    static QVector<double> endLabelledLogTicks(const QCPRange& range, int axisHeight, int labelHeight);

    // angle + shift wrapped once into -180..180 degrees (or -pi..pi radians); shift in degrees.
    static double shiftAndWrap(double angle, double shiftDegrees, bool radians);

    // Index of the first key not below x in ascending keys; keys.size() when there is none.
    static int firstNotBelow(const QVector<double>& keys, double x);
    // The curve's value at key x: linear between the neighbouring points, held at the ends; 0
    // without points. Keys ascending; only the first min(keys, values) points count.
    static double valueAtKey(const QVector<double>& keys, const QVector<double>& values, double x);
    // The key a click at coordinate x selects, or -1.0 when none. On a reversed axis the nearer of
    // the neighbouring keys, otherwise the key at or to the right of x in key order.
    static double closestKey(const QVector<double>& keys, double x, bool reversed);
    // Key steps: next moves towards smaller keys, previous towards larger ones, both wrapping.
    // selectedX infinite means no point selected. -1 for no keys.
    static int nextKeyIndex(const QVector<double>& keys, double selectedX);
    static int prevKeyIndex(const QVector<double>& keys, double selectedX);
};
