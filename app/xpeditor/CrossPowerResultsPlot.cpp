/*
 * Replaces the results plot's point read-out: an X line, then one Y line per rect. A selected
 * point whose value is NaN reads "masked" instead of a number.
 */
#include "xpeditor/CrossPowerResultsPlot.h"

#include "plots/VtAxisRect.h"
#include "plots/VtGraph.h"

#include <QStringList>

#include <cmath>

namespace {
// Whether the rect's selected graph has a point at its selected frequency without a value.
bool selectedValueIsMissing(const VtAxisRect* rect) {
    // Without a selected graph or with no finite frequency selected, nothing counts as missing.
    if (!rect->selectedGraph || !std::isfinite(rect->selectedX))
        return false;
    const QCPGraphDataContainer& data = *rect->selectedGraph->data();
    const auto it = data.findBegin(rect->selectedX, false);
    // findBegin can land before or after the key, so only an exact key match with a NaN value
    // counts.
    return it != data.constEnd() && it->key == rect->selectedX && std::isnan(it->value);
}
} // namespace

CrossPowerResultsPlot::CrossPowerResultsPlot(VTPlotDataType x, VTPlotDataType topY, VTPlotDataType bottomY)
    : VtDblPlot(nullptr, false, true, x, topY, bottomY) {}

void CrossPowerResultsPlot::updateSelectionPointLbl() {
    // A hidden or absent label is not rebuilt.
    if (!pointLabel || !pointLabel->visible())
        return;
    QStringList lines{topRect->getSelectionLabelText(XAxis)};
    for (VtAxisRect* rect : {topRect, bottomRect}) {
        const QString line = rect->getSelectionLabelText(YAxis);
        lines << (selectedValueIsMissing(rect) ? rect->yLabel + QStringLiteral(": ") + tr("masked") : line);
    }
    pointLabel->setText(lines.join(QLatin1Char('\n')));
}
