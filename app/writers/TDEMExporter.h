#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QStringList>

#include <functional>

class TDEMProcessSite;

// Exports workbenches of processed TDEM sites as one USF file. The target is asked through a
// prompt that the export dialogs install; the export runs on the GUI thread under a wait cursor.
class TDEMExporter : public QObject {
    Q_OBJECT
public:
    using SiteMap = QMap<QSharedPointer<TDEMProcessSite>, QList<unsigned int>>;
    // Shows the names ("site - workbench"); true when accepted, with the target path and the
    // export type (0: USF).
    using Prompt = std::function<bool(const QStringList& names, QString* path, int* type)>;

    explicit TDEMExporter(QObject* parent = nullptr);

    static void setPrompt(Prompt prompt);

    // Every workbench of each site, ids taken from the site's own workbench rows.
    void exportAllSites(const QList<QSharedPointer<TDEMProcessSite>>& sites);
    void exportSites(const SiteMap& sites);
    void promptUser();

    const SiteMap& sites() const { return m_sites; }

private:
    static Prompt& prompt();

    SiteMap m_sites;
};
