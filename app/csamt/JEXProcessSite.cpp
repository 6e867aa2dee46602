/*
 * Loads the JEX current channel of a site lazily. The constructor only checks the procmeta data
 * for the channel. loadSite resolves the single stacked file in the channel folder and builds the
 * stack-mask model from it, and later calls reuse that model. Missing data sets ProcmetaFailed in
 * warningFlags.
 */
#include "csamt/JEXProcessSite.h"

#include "csamt/StackRejectionModel.h"
#include "csamt/StackedChannel.h"

#include <QtDebug>

JEXProcessSite::JEXProcessSite(const QString& sitePath, const ProcmetaHandler& handler, QObject* parent)
    : StackedProcessSite(sitePath, handler, parent) {
    siteType = PSITE_JEX;
    if (!procmeta.getData().channels.contains(JexChan)) {
        warningFlags |= ProcmetaFailed;
        qWarning() << "JEXSite errr::InvalidMetadata";
    }
}

JEXProcessSite::~JEXProcessSite() = default;

QString JEXProcessSite::getChannelPath() const {
    const auto& channels = procmeta.getData().channels;
    if (!channels.contains(JexChan))
        return QString();
    // The folder is built from the channel info plus the text of record column 96.
    return StackedChannel::channelFolder(channels.value(JexChan), getRecData(JexChan, 96, Qt::DisplayRole).toString());
}

QString JEXProcessSite::getStackedTsFilepath() {
    const QString path = StackedChannel::singleStackedFile(getChannelPath());
    if (path.isEmpty())
        warningFlags |= ProcmetaFailed;
    return path;
}

void JEXProcessSite::loadSite() {
    if (m_siteLoaded)
        return;
    const QString path = getStackedTsFilepath();
    if (path.isEmpty()) {
        qWarning().noquote() << "couldn't fine ts file path" << path;
        warningFlags |= ProcmetaFailed;
        return;
    }
    m_stackedTsFilepath = path.toUtf8().toStdString();
    initChanMaskModel();
    m_siteLoaded = true;
}

void JEXProcessSite::initChanMaskModel() {
    // The new model is opened before the old one is deleted, so an exception while opening leaves
    // the previous model in place.
    StackRejectionModel* model =
        StackedChannel::openMaskModel(m_stackedTsFilepath, getChannelPath(), QStringLiteral("NoH"), this);
    delete m_chanMaskModel;
    m_chanMaskModel = model;
}

WarningInfo JEXProcessSite::getSiteWarningInfo(int workbenchId) {
    WarningInfo info = ProcessSite::getSiteWarningInfo(workbenchId);
    // A mask model that reported a load error adds flag 0x02 and its message to the base warnings.
    // With no model yet, nothing is added.
    if (m_chanMaskModel && !m_chanMaskModel->loadError().isEmpty()) {
        info.flags |= 0x02;
        info.messages << m_chanMaskModel->loadError();
    }
    return info;
}
