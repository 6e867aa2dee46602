/*
 * Free helpers that connect a PNTProcessSite to the VtPntPlot. fillSiteFromParams writes a
 * set-up's channels and time frame into the site's stored metadata and rebuilds the output's
 * channel configuration from it. plotChannels and fillSelectors hand the plot the site's channels
 * with component keys 0 to 6. drawPair reads the plot's two combo choices and draws that pair's
 * signals, noise, coherence and ratio. exportCsv asks for a path and writes the pair's data under
 * the site's header. In the tab, fillSelectors runs before drawPair.
 */
#include "pnt/PntPlotHelpers.h"

#include "common/ProcParams.h"
#include "common/VtFileDialog.h"
#include "plots/VtPntPlot.h"
#include "sites/PNTProcessSite.h"
#include "vtlib/base/VtException.h"

#include <QComboBox>
#include <QDebug>
#include <QMessageBox>

namespace PntPlotHelpers {

void fillSiteFromParams(PNTProcessSite& site, const ProcParams& params, const QString& instrumentId) {
    ProcmetaData& data = site.procmetaHandler().getData();
    {
        // Channels flagged empty are skipped, as are those the metadata already holds with
        // channelInfo.on set. Any other channel is inserted, replacing an entry stored under the
        // same key.
        for (auto it = params.channels.cbegin(); it != params.channels.cend(); ++it) {
            const ChanParams& p = it.value();
            // The stored metadata describes a channel only when its recording is embedded there;
            // otherwise the set-up's own record is what is known of it.
            if (p.empty || (data.channels.contains(it.key()) && data.channels.value(it.key()).channelInfo.on))
                continue;
            ChannelProcessInfo info;
            info.recordingId = QString::fromStdString(p.recordingId);
            info.sensorCalFile = QString::fromStdString(p.sensorCalFile);
            info.receiverCalFile = QString::fromStdString(p.rxCalFile);
            info.azimuth = p.azimuth;
            info.channelInfo.on = true;
            info.channelInfo.tag = QString::fromStdString(p.tag);
            info.channelInfo.instrumentId = instrumentId;
            info.channelInfo.sensorTypeIndex = int(p.sensorType);
            info.channelInfo.channelType = p.channelType;
            info.channelInfo.lowPass = p.lpf;
            info.channelInfo.positiveResistance = p.posResistance;
            info.channelInfo.negativeResistance = p.negResistance;
            info.channelInfo.polarityInverted = p.invert;
            // Electric channels split the dipole evenly, so 100 gives 50 on each side. Other
            // channel types leave the dipole fields at their defaults.
            if (p.channelType == CHANNEL_TYPE_ELECTRIC) {
                info.dipoleLength = p.dipoleLength;
                info.channelInfo.dipoleLengthPositive = p.dipoleLength / 2;
                info.channelInfo.dipoleLengthNegative = p.dipoleLength / 2;
            }
            data.channels.insert(it.key(), info);
        }
    }
    // A negative process type or a zero start or stop time leaves the stored value in place.
    if (params.processType >= 0)
        data.processType = params.processType;
    if (params.startTime)
        data.processStart = QDateTime::fromSecsSinceEpoch(params.startTime, Qt::UTC);
    if (params.stopTime)
        data.processStop = QDateTime::fromSecsSinceEpoch(params.stopTime, Qt::UTC);
    // Runs last, so the output's configuration sees the channels and times just written.
    site.output.setupChannelConfigurations(data);
}

// Keeps only component keys 0 to 6, the same range drawPair accepts.
QMap<ProcessingComponents, ChannelProcessInfo> plotChannels(const PNTProcessSite& site) {
    QMap<ProcessingComponents, ChannelProcessInfo> out;
    const auto& channels = site.procmetaHandler().getData().channels;
    for (auto it = channels.cbegin(); it != channels.cend(); ++it)
        if (int(it.key()) >= 0 && int(it.key()) < 7)
            out.insert(it.key(), it.value());
    return out;
}

void fillSelectors(VtPntPlot* plot, const PNTProcessSite& site) {
    plot->setChannels(plotChannels(site));
}

// A combo with no UserRole data counts as -1 and aborts the draw. On success the chosen indices
// are written through channel1 and channel2 before anything is drawn.
bool drawPair(VtPntPlot* plot, const PNTProcessSite& site, const QString& title, int* channel1, int* channel2) {
    const QString text1 = plot->channel1Combo->currentText();
    const QString text2 = plot->channel2Combo->currentText();
    const QVariant data1 = plot->channel1Combo->currentData(Qt::UserRole);
    const QVariant data2 = plot->channel2Combo->currentData(Qt::UserRole);
    const int c1 = data1.isValid() ? data1.toInt() : -1;
    const int c2 = data2.isValid() ? data2.toInt() : -1;
    if (c1 < 0 || c2 < 0 || c1 >= 7 || c2 >= 7) {
        qWarning() << "Aborting - invalid channel index selected";
        return false;
    }
    *channel1 = c1;
    *channel2 = c2;

    // The old graphs are removed before the five new ones are added.
    plot->clearGraphs();
    plot->setTitle(title);
    const ProcessType type = static_cast<ProcessType>(site.procmetaHandler().getData().processType);
    const ChannelProcessInfo info1 = site.getChannelInfo(ProcessingComponents(c1));
    const ChannelProcessInfo info2 = site.getChannelInfo(ProcessingComponents(c2));
    plot->setSubTitle(plot->getChannelDesc(info1.channelInfo, type, !info1.sensorCalFile.isEmpty()) + " : " +
                      plot->getChannelDesc(info2.channelInfo, type, !info2.sensorCalFile.isEmpty()));

    // The graphs get pointers to the pair's vectors and to the frequency vector, so the site's
    // output has to outlive them.
    const PNTChannelPairData& pair = site.output.getPairData(c1, c2);
    // Only the top axis takes the pair's units; the bottom axis label is left unchanged.
    plot->setAxisLabel(TopRect, YAxis, QString(), pair.units);
    const QVector<double>* f = &site.output.getFrequencies();
    plot->addGraph(TopRect, {f, &pair.magnitude1}, GraphProperties(text1 + " " + VtPntPlot::tr("Signal"), GraphPntSignalA, true));
    plot->addGraph(TopRect, {f, &pair.magnitude2}, GraphProperties(text2 + " " + VtPntPlot::tr("Signal"), GraphPntSignalB, true));
    plot->addGraph(TopRect, {f, &pair.noiseLevel}, GraphProperties(VtPntPlot::tr("Noise"), GraphPntNoise, true));
    plot->addGraph(BottomRect, {f, &pair.coherence}, GraphProperties(VtPntPlot::tr("Coherence"), GraphCoherence, true));
    plot->addGraph(BottomRect, {f, &pair.ratio}, GraphProperties(VtPntPlot::tr("Signal ratio"), GraphSignalRatio, true));
    return true;
}

// If the dialog throws a VtException, a warning is shown. A cancelled dialog gives an empty path,
// and nothing is written. A failed write names the path in a warning.
void exportCsv(QWidget* parent, const PNTProcessSite& site, int channel1, int channel2, const QString& proposedName) {
    QString path;
    try {
        path = VtFileDialog::getSaveFileName(QStringLiteral("PNTPlot"), parent, QObject::tr("Export to CSV"),
                                             proposedName, QStringLiteral("CSV (*.csv)"), nullptr,
                                             QFileDialog::Options(), QStringLiteral(".csv"));
    } catch (const VtException& e) {
        // The chosen folder cannot take the file: said here, nothing is written.
        QMessageBox::warning(parent, QObject::tr("Export to CSV"), QString::fromUtf8(e.what()));
        return;
    }
    if (path.isEmpty())
        return;
    // The header describes the two components being exported.
    const QString header = site.getHeaderMetadata(ProcessingComponents(channel1), ProcessingComponents(channel2));
    if (!site.output.dumpToCSV(path, header, channel1, channel2))
        QMessageBox::warning(parent, QObject::tr("Export to CSV"),
                             QObject::tr("The file %1 could not be written.").arg(path));
}

} // namespace PntPlotHelpers
