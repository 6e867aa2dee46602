/*
 * Splits a site's channels into tabs for the metadata viewer and passes each tab's calibration
 * request upward. constructTabs picks the groups and titles; makeTab keeps the components of one
 * channel type and builds a tab from their recording rows and channel info.
 */
#include "sites/RecordingComponentTabHandler.h"

#include "sites/ProcessSite.h"
#include "sites/RecordingComponentTabWidget.h"

RecordingComponentTabHandler::RecordingComponentTabHandler(QWidget* parent) : QTabWidget(parent) {}

void RecordingComponentTabHandler::constructTabs(QSharedPointer<ProcessSite> site) {
    if (!site)
        return;
    const ProcmetaData& data = site->procmetaHandler().getData();
    // MT sites always get three tabs, even empty ones. Each tab's type comes from its first
    // component (Ex, Hx, Rx), so a component of another type is left out, and the reference title
    // says H for any reference that is not electric.
    if (site->getSiteType() == PSITE_MT) {
        const ChannelType rxType = data.getChannelInfo(Rx).channelInfo.channelType;
        const QString title = QStringLiteral("%1 Reference %2")
                                  .arg(data.hasRemote ? tr("Remote") : tr("Local"),
                                       rxType != CHANNEL_TYPE_ELECTRIC ? tr("( H )") : tr("( E )"));
        makeTab(tr("Electrics"), site, data.getChannelInfo(Ex).channelInfo.channelType, {Ex, Ey});
        makeTab(tr("Magnetics"), site, data.getChannelInfo(Hx).channelInfo.channelType, {Hx, Hy, Hz});
        makeTab(title, site, rxType, {Rx, Ry});
        return;
    }
    bool electric = false;
    bool magnetic = false;
    // Other kinds scan the channels only until both types are found, then offer all seven
    // components to each tab and let the type filter sort them.
    for (auto it = data.channels.cbegin(); it != data.channels.cend() && !(electric && magnetic); ++it) {
        electric |= it->channelInfo.channelType == CHANNEL_TYPE_ELECTRIC;
        magnetic |= it->channelInfo.channelType == CHANNEL_TYPE_MAGNETIC;
    }
    const QList<ProcessingComponents> all{Ex, Ey, Hx, Hy, Hz, Rx, Ry};
    if (electric)
        makeTab(tr("Electrics"), site, CHANNEL_TYPE_ELECTRIC, all);
    if (magnetic)
        makeTab(tr("Magnetics"), site, CHANNEL_TYPE_MAGNETIC, all);
}

void RecordingComponentTabHandler::makeTab(const QString& title, QSharedPointer<ProcessSite> site, ChannelType type,
                                           const QList<ProcessingComponents>& components) {
    // A copy of the metadata, but the recording pointers in it are the site's own rows, which the
    // tab keeps.
    const ProcmetaData data = site->procmetaHandler().getData();
    QMap<ProcessingComponents, RecordingDataItem*> recordings;
    QMap<ProcessingComponents, ChannelProcessInfo> channels;
    for (ProcessingComponents c : components) {
        // A component is skipped when its equivalent channel is missing or it has no recording
        // data.
        if (!data.channels.contains(data.getEquivalentChan(c)) || !data.hasRecData(c))
            continue;
        const ChannelProcessInfo info = data.getChannelInfo(c);
        if (info.channelInfo.channelType != type)
            continue;
        channels.insert(c, info);
        recordings.insert(c, data.getRecItem(c));
    }
    auto* tab = new RecordingComponentTabWidget(recordings, channels, site->getSiteType(), data.exScalSerial,
                                                data.eyScalSerial, this);
    addTab(tab, title);
    connect(tab, &RecordingComponentTabWidget::viewCalibrationRequest, this,
            &RecordingComponentTabHandler::viewCalibrationRequest);
}
