#include "sitebrowser/FirstSiteSelection.h"

#include "sitebrowser/ProcessDataTree.h"

#include <QApplication>
#include <QEvent>
#include <QItemSelectionModel>
#include <QTimer>
#include <QWidget>

FirstSiteSelection::FirstSiteSelection(ProcessDataTree* tree, QWidget* page, Show show)
    : QObject(page), m_tree(tree), m_page(page), m_show(std::move(show)) {
    page->installEventFilter(this);
    connect(tree->model(), &QAbstractItemModel::rowsInserted, this, &FirstSiteSelection::sitesAdded);
}

bool FirstSiteSelection::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_page && event->type() == QEvent::Show)
        schedule();
    return QObject::eventFilter(watched, event);
}

void FirstSiteSelection::sitesAdded(const QModelIndex& parent, int first, int last) {
    Q_UNUSED(first)
    if (parent.isValid())
        return;
    // Sites that arrive while the page still waits for its first one (a project's sites loading)
    // leave the choice to the tree's order; a later arrival is the one to show next.
    if (!m_pending) {
        m_newest = m_tree->model()->index(last, 0).data(Qt::UserRole).toString();
        m_pending = true;
    }
    if (m_page->isVisible())
        schedule();
}

void FirstSiteSelection::schedule() {
    if (m_scheduled)
        return;
    m_scheduled = true;
    // After the show and the insertions have settled; drawing a site may wait for its results.
    QTimer::singleShot(0, this, &FirstSiteSelection::select);
}

void FirstSiteSelection::select() {
    m_scheduled = false;
    if (!m_pending || !m_page->isVisible())
        return;
    // Not behind a modal question, nor while the page waits for a result: the user is busy there,
    // and what they do may choose a site themselves.
    if (QApplication::activeModalWidget() || !m_page->isEnabled()) {
        m_scheduled = true;
        QTimer::singleShot(200, this, &FirstSiteSelection::select);
        return;
    }
    if (m_tree->selectionModel() && m_tree->selectionModel()->hasSelection()) {
        m_pending = false;
        m_newest.clear();
        return;
    }
    const SiteFingerprint chosen = m_tree->selectFirstSite(m_newest);
    if (chosen.siteId.isEmpty())
        return;
    m_pending = false;
    m_newest.clear();
    // Last: drawing may wait for the site's results, and the page (with this) may close meanwhile.
    // Called from here rather than from inside the tree's selection change, nothing of the tree
    // or its selection model runs after it.
    m_show(chosen);
}
