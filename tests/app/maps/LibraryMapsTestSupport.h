/*
 * Shared helpers for the library and site map tests. WarningBoxes stands in for the message box
 * presenter, so warnings are recorded instead of shown. BridgeGuard installs the site bridge for
 * one test's scope. The two subclasses expose protected Map members to the tests. The free helpers
 * show a map and wait for it to be built, simulate a file drop, read or search menus, and set the
 * scene selection.
 */
#pragma once

#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "maps/MapModelBridge.h"
#include "maps/ProcSiteMap.h"
#include "maps/RecLibraryMap.h"
#include "maps/VtMapItem.h"
#include "maps/VtWatermark.h"
#include "sites/SiteMapBridge.h"

#include "MapTestSupport.h"
#include "MapsTestSupport.h"

#include <QAction>
#include <QDropEvent>
#include <QGraphicsScene>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

namespace orvtest {

// Remembers the warning boxes instead of showing them.
class WarningBoxes : public MessageBoxPresenter {
public:
    // The presenter is a single global slot: the constructor fills it with this object and the
    // destructor empties it. An instance must therefore live for as long as warnings may be
    // raised.
    WarningBoxes() { VtExceptionHandler::setPresenter(this); }
    ~WarningBoxes() override { VtExceptionHandler::setPresenter(nullptr); }
    void showWarning(QWidget*, const QString& title, const QString& text) override {
        titles.append(title);
        texts.append(text);
    }
    QStringList titles;
    QStringList texts;
};

// Installs the real bridge to the group models and processed sites for one test.
struct BridgeGuard {
    BridgeGuard() { SiteMapBridge::install(); }
    // Teardown puts nullptr into MapModelBridge, so no bridge stays installed after the guard's
    // scope ends.
    ~BridgeGuard() { MapModelBridge::install(nullptr); }
};

// The using-declarations make these protected Map members public, so tests can build menus and
// read the watermark and item state directly.
class TestRecLibraryMap : public RecLibraryMap {
public:
    using Map::buildItemMenu;
    using Map::itemProperties;
    using Map::selectedMapItems;
    using Map::watermark;
};

class TestProcSiteMap : public ProcSiteMap {
public:
    using Map::buildGeneralMenu;
    using Map::buildItemMenu;
    using Map::exportEnabled;
    using Map::watermark;
};

// Shows a map and lets its first paint build it.
inline void showMap(Map& map, int w = 800, int h = 600) {
    map.resize(w, h);
    map.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&map));
    // A shown window is not enough. The map counts as built only once its full extent is non-null
    // and no construction is pending.
    ASSERT_TRUE(waitUntil([&] { return !map.getFullExtent().isNull() && !map.isConstructionPending(); }));
}

inline void drop(Map& map, const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    data.setUrls(urls);
    const QPoint at(100, 100);
    // The drag-enter event goes first, as in a real drag, then the drop at the same viewport point
    // with a copy action.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(map.viewport(), &enter);
    QDropEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(map.viewport(), &event);
}

// Non-separator entries of a menu, submenu entries indented by two spaces.
inline QStringList menuEntries(const QMenu& menu) {
    QStringList texts;
    for (QAction* a : menu.actions()) {
        if (a->isSeparator()) {
            // Separators become "--", so a test can check where a menu is divided.
            texts << "--";
            continue;
        }
        texts << a->text();
        if (a->menu())
            for (const QString& t : menuEntries(*a->menu()))
                texts << "  " + t;
    }
    return texts;
}

// Searches depth-first through submenus and returns the first action whose text matches, or
// nullptr when none does.
inline QAction* findAction(const QMenu& menu, const QString& text) {
    for (QAction* a : menu.actions()) {
        if (a->text() == text)
            return a;
        if (a->menu())
            if (QAction* inner = findAction(*a->menu(), text))
                return inner;
    }
    return nullptr;
}

inline void selectOnly(Map& map, const QList<VtMapItem*>& items) {
    // Clears the whole scene's selection first, so afterwards exactly the given items are
    // selected.
    map.scene()->clearSelection();
    for (VtMapItem* item : items)
        item->setSelected(true);
}

} // namespace orvtest
