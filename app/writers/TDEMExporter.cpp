/*
 * Collects TDEM sites with the workbench ids to export, asks the installed prompt for a target,
 * then recomputes each chosen workbench and writes every sounding that has a decay into one USF
 * file. exportAllSites builds the map from each site's own workbench rows and hands it to
 * exportSites, which keeps the non-null sites that have at least one id and then calls promptUser.
 * The prompt is one function slot shared by every instance; when none is installed, the export
 * only shows a warning. Errors during recomputation or writing go to the exception handler, and
 * workbenches without a decay are named afterwards.
 */
#include "writers/TDEMExporter.h"

#include "common/WaitCursor.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "plots/TrayMessageHook.h"
#include "tdem/TDEMProcessSite.h"
#include "vtlib/base/VtException.h"
#include "writers/TDEMSiteSounding.h"
#include "writers/USFWriter.h"

#include <QApplication>
#include <QDebug>
#include <QDir>

#include <algorithm>

TDEMExporter::TDEMExporter(QObject* parent) : QObject(parent) {}

// The function-local static gives the whole process one prompt. It is created on first use and
// stays empty until setPrompt installs one.
TDEMExporter::Prompt& TDEMExporter::prompt() {
    static Prompt installed;
    return installed;
}

void TDEMExporter::setPrompt(Prompt p) {
    prompt() = std::move(p);
}

void TDEMExporter::exportAllSites(const QList<QSharedPointer<TDEMProcessSite>>& sites) {
    SiteMap map;
    for (const auto& site : sites) {
        if (!site) {
            qWarning() << "Invalid site: " << "null";
            continue;
        }
        map.insert(site, TDEMSiteSounding::workbenchIds(*site));
    }
    exportSites(map);
}

void TDEMExporter::exportSites(const SiteMap& sites) {
    // m_sites is replaced, not merged, so a second call forgets the first call's sites. A site
    // with an empty id list is dropped, so a map whose lists are all empty makes promptUser return
    // without asking.
    m_sites.clear();
    for (auto it = sites.cbegin(); it != sites.cend(); ++it) {
        if (!it.key()) {
            qWarning() << "Invalid site: " << "null";
            continue;
        }
        if (!it.value().isEmpty())
            m_sites.insert(it.key(), it.value());
    }
    promptUser();
}

void TDEMExporter::promptUser() {
    if (m_sites.isEmpty())
        return;
    if (!prompt()) {
        VtExceptionHandler::presenter()->showWarning(nullptr, tr("TDEM Export"),
                                                     tr("USF export is not available in this version."));
        return;
    }
    // The map is keyed by pointer: list and write the sites by name so a file does not change
    // order from one run to the next.
    QList<QSharedPointer<TDEMProcessSite>> order = m_sites.keys();
    // Sites with equal names keep the order they had in the map.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return QString::localeAwareCompare(a->getSiteName(), b->getSiteName()) < 0;
    });
    QStringList names;
    for (const auto& site : order)
        for (unsigned id : m_sites.value(site))
            names << site->getSiteName() + " - " + TDEMSiteSounding::workbenchName(*site, id);

    QString path;
    int type = -1;
    // Type 0 is USF. Any other type, a rejected prompt or an empty path ends the export with
    // nothing written.
    if (!prompt()(names, &path, &type) || type != 0 || path.isEmpty())
        return;

    // A workbench the site could not compute (e.g. its transmitter file holds no stack) has no
    // decay: it is left out and named, rather than written as an empty sounding.
    QStringList withoutDecay;
    {
        // The inner block limits the wait cursor to recomputation and writing, so the cursor is
        // gone before any warning box appears.
        WaitCursor cursor;
        try {
            QList<USFSounding> soundings;
            for (const auto& site : order)
                for (unsigned id : m_sites.value(site)) {
                    // sounding reads the workbench as it was last computed, so the recomputation
                    // must come first.
                    site->recalculateOutput(id);
                    USFSounding sounding = TDEMSiteSounding::sounding(*site, id);
                    if (sounding.times.empty())
                        withoutDecay << sounding.name;
                    else
                        soundings << sounding;
                }
            // When no workbench has a decay, no file is written and no tray message is pushed;
            // only the warning below appears.
            if (!soundings.isEmpty()) {
                USFWriter::save(path, soundings);
                TrayMessageHook::push(tr("USF Saved"), tr("USF saved to %1").arg(QDir::toNativeSeparators(path)));
            }
        } catch (const VtException& e) {
            VtExceptionHandler::getInstance()->showError(QString::fromStdString(e.message),
                                                         QString::fromStdString(e.location), e.type);
            // Returning here also skips the no-decay warning for this run.
            return;
        }
    }
    if (!withoutDecay.isEmpty()) {
        qWarning() << "No decay to export for" << withoutDecay;
        VtExceptionHandler::presenter()->showWarning(
            nullptr, tr("TDEM Export"),
            tr("These workbenches have no decay and were not exported:\n%1").arg(withoutDecay.join('\n')));
    }
}
