#pragma once

#include "sites/MTProcessSite.h"
#include "sites/SiteFingerprint.h"

#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>

#include <functional>

class QWidget;

// What the MT sites tab asks of the windows and tools above it (the cross-power editor, the
// coherence viewer, the site exports). The project window fills it; each method answers false
// when its tool is not available, and the tab then tells the user so.
class ProcessSiteTabServices {
public:
    using EditorClosing = std::function<void(SiteFingerprint opened, SiteFingerprint activeAtClose)>;
    using SiteSelection = QMap<QSharedPointer<MTProcessSite>, QList<unsigned>>;

    virtual ~ProcessSiteTabServices() = default;

    // Opens a top-level editor window (child of `parent`, deleted on close) on the workbench;
    // `closing` is called when it closes after saving. Null when it could not open; the user
    // has then been told why.
    virtual QWidget* openEditor(QSharedPointer<MTProcessSite> site, unsigned workbenchId, QWidget* parent,
                                EditorClosing closing) = 0;
    virtual void bringEditorToFront(QWidget* editor) = 0;
    // Runs the coherence viewer of the workbench modally.
    virtual bool openCoherenceViewer(QSharedPointer<MTProcessSite> site, unsigned workbenchId, QWidget* parent) = 0;
    // Hands sites, each with its workbench ids, to the site exports of the given type.
    virtual bool exportSites(const QString& projectFolder, int exportType, const SiteSelection& sites) = 0;
    // Hands every MT site to the site exports.
    virtual bool exportAllSites(const QString& projectFolder, int exportType,
                                const QList<QSharedPointer<MTProcessSite>>& sites) = 0;
};
