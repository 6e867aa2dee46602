#include "sitebrowser/FirstSiteSelection.h"

#include "sitebrowser/ProcessDataTree.h"

#include <QEvent>
#include <QItemSelectionModel>
#include <QTimer>
#include <QWidget>

FirstSiteSelection::FirstSiteSelection(ProcessDataTree* tree, QWidget* page)
    : QObject(page), m_tree(tree), m_page(page) {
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
    if (m_tree->selectionModel() && m_tree->selectionModel()->hasSelection()) {
        m_pending = false;
        m_newest.clear();
        return;
    }
    if (!m_tree->selectFirstSite(m_newest))
        return;
    m_pending = false;
    m_newest.clear();
}
