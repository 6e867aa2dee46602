#pragma once

#include "sites/SiteFingerprint.h"

#include <QObject>
#include <QString>

#include <functional>

class ProcessDataTree;
class QModelIndex;
class QWidget;

// A processed-data page arrives with a site drawn: when the page shows and the user has chosen
// nothing there yet, its tree selects the first site, or the site added since the page last
// chose one (a run just finished, a recording just imported), and the page draws it through
// its own selection handler. A selection of the user's own is left alone. Owned by the page.
class FirstSiteSelection : public QObject {
    Q_OBJECT
public:
    // `show` is the page's handler of a tree selection, called with the selected site alone.
    using Show = std::function<void(const SiteFingerprint&)>;
    FirstSiteSelection(ProcessDataTree* tree, QWidget* page, Show show);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sitesAdded(const QModelIndex& parent, int first, int last);
    void schedule();
    void select();

    ProcessDataTree* m_tree;
    QWidget* m_page;
    Show m_show;
    // Until the page has shown a site, the first one in the tree's order is chosen.
    bool m_pending = true;
    QString m_newest;
    bool m_scheduled = false;
};
