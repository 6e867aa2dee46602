#pragma once

// The user's click on a site's row in the tree of a processed-sites page.

#include "sitebrowser/ProcessDataModel.h"
#include "sitebrowser/ProcessDataTree.h"

#include <QAbstractProxyModel>
#include <QTest>

#include <gtest/gtest.h>

namespace userpaths {

inline void clickSiteRow(QWidget* page, ProcessDataModel* sites, const QString& siteId) {
    auto* tree = page->findChild<ProcessDataTree*>("dataTree");
    if (!tree) // the MT page's tree has no name of its own
        tree = page->findChild<ProcessDataTree*>();
    ASSERT_NE(tree, nullptr);
    auto* proxy = qobject_cast<QAbstractProxyModel*>(tree->model());
    ASSERT_NE(proxy, nullptr);
    const QModelIndex row = proxy->mapFromSource(sites->indexOfSite(siteId));
    ASSERT_TRUE(row.isValid()) << siteId.toStdString();
    tree->scrollTo(row);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(row).center());
}

} // namespace userpaths
