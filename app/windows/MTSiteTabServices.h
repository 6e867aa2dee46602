#pragma once

#include "sitebrowser/ProcessSiteTabServices.h"

// The tools the MT sites tab of a project window reaches: the cross-power editor window, the
// channel coherence viewer and the MT site exports.
class MTSiteTabServices : public ProcessSiteTabServices {
public:
    QWidget* openEditor(QSharedPointer<MTProcessSite> site, unsigned workbenchId, QWidget* parent,
                        EditorClosing closing) override;
    void bringEditorToFront(QWidget* editor) override;
    bool openCoherenceViewer(QSharedPointer<MTProcessSite> site, unsigned workbenchId, QWidget* parent) override;
    bool exportSites(const QString& projectFolder, int exportType, const SiteSelection& sites) override;
    bool exportAllSites(const QString& projectFolder, int exportType,
                        const QList<QSharedPointer<MTProcessSite>>& sites) override;
};
