#pragma once

// The user's click on a site's row in the tree of a processed-sites page.

#include "sitebrowser/ProcessDataModel.h"
#include "sitebrowser/ProcessDataTree.h"

#include <QAbstractProxyModel>
#include <QTest>

#include <gtest/gtest.h>

namespace userpaths {

inline ProcessDataTree* siteTree(QWidget* page) {
    auto* tree = page->findChild<ProcessDataTree*>("dataTree");
    if (!tree) // the MT page's tree has no name of its own
        tree = page->findChild<ProcessDataTree*>();
    return tree;
}

// A click on the tree's row of `source` (a row of the page's site model), with the keys held.
inline void clickTreeRow(QWidget* page, const QModelIndex& source,
                         Qt::KeyboardModifiers keys = Qt::NoModifier) {
    ProcessDataTree* tree = siteTree(page);
    ASSERT_NE(tree, nullptr);
    auto* proxy = qobject_cast<QAbstractProxyModel*>(tree->model());
    ASSERT_NE(proxy, nullptr);
    const QModelIndex row = proxy->mapFromSource(source);
    ASSERT_TRUE(row.isValid()) << source.data().toString().toStdString();
    // A workbench's row under a folded site: the user unfolds the site first.
    if (row.parent().isValid() && !tree->isExpanded(row.parent())) {
        tree->expand(row.parent());
        QTest::qWait(300); // the unfolding is animated
    }
    tree->scrollTo(row);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, keys, tree->visualRect(row).center());
}

inline void clickSiteRow(QWidget* page, ProcessDataModel* sites, const QString& siteId,
                         Qt::KeyboardModifiers keys = Qt::NoModifier) {
    const QModelIndex site = sites->indexOfSite(siteId);
    ASSERT_TRUE(site.isValid()) << siteId.toStdString();
    clickTreeRow(page, site, keys);
}

} // namespace userpaths
