#pragma once

#include "common/ChannelProcessInfo.h"
#include "vtlib/base/ProcessingComponents.h"

#include <QMap>
#include <QSharedPointer>

class PNTProcessSite;
class VtPntPlot;
struct ProcParams;

// What the noise-test tab and dialog share: channel records for the plot's selectors and the
// five measured curves of the selected pair.
namespace PntPlotHelpers {

// Gives an in-memory site whose metadata holds no channels those of the parameters, its process
// type and times, and sets its output up for them.
void fillSiteFromParams(PNTProcessSite& site, const ProcParams& params, const QString& instrumentId);
QMap<ProcessingComponents, ChannelProcessInfo> plotChannels(const PNTProcessSite& site);
void fillSelectors(VtPntPlot* plot, const PNTProcessSite& site);
// Clears the plot and draws the five curves of the selected pair with the given title; false
// (plot untouched) when a selector has no valid channel.
bool drawPair(VtPntPlot* plot, const PNTProcessSite& site, const QString& title, int* channel1, int* channel2);
// Writes the selected pair's CSV and warns with the path when it could not be written.
void exportCsv(QWidget* parent, const PNTProcessSite& site, int channel1, int channel2, const QString& proposedName);

} // namespace PntPlotHelpers
