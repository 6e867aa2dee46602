/*
 * Drives a TestMap with synthetic mouse, context-menu and key events to check drag modes, the
 * ruler, rubber-band and line selection, right-click menus, the menu for overlapping markers, and
 * the general menu's entries. The fixture clears map settings before and after each test. It also
 * keeps a ten-row model, so records built with rec carry persistent indexes and selection signals
 * report them. show waits until the map has an extent. Menus the map opens are caught through
 * onNextMenu, which must be armed before the event that opens the menu.
 */
#include "maps/Map.h"
#include "maps/VtLineItem.h"
#include "maps/VtMapGrid.h"
#include "maps/VtMapItem.h"
#include "maps/VtRubberBandItem.h"

#include "MapTestSupport.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <gtest/gtest.h>

using orvtest::record;
using orvtest::TestMap;

namespace {
// Unlike the shared menuEntries helper, this one skips separators entirely, so the expected lists
// below contain only entry text.
QStringList entries(const QMenu& menu) {
    QStringList texts;
    for (QAction* a : menu.actions()) {
        if (a->isSeparator())
            continue;
        texts << a->text();
        if (a->menu())
            for (const QString& t : entries(*a->menu()))
                texts << "  " + t;
    }
    return texts;
}

class MapInteractionTest : public ::testing::Test {
protected:
    void SetUp() override {
        orvtest::clearMapSettings();
        model.setRowCount(10);
        model.setColumnCount(1);
    }
    void TearDown() override { orvtest::clearMapSettings(); }

    // Wraps record() and attaches the model index of `row`, so itemSelectionChanged can report
    // which rows were selected.
    MapItemProperties rec(const QString& id, double lat, double lon, const QString& label, int row, int seconds) {
        MapItemProperties p = record(id, QGeoCoordinate(lat, lon), label, seconds);
        p.index = QPersistentModelIndex(model.index(row, 0));
        return p;
    }
    void show(TestMap& map) {
        map.resize(800, 600);
        map.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&map));
        ASSERT_TRUE(orvtest::waitUntil([&] { return !map.getFullExtent().isNull(); }));
    }
    // Viewport pixel of an id's marker centre, with the cursor put there.
    QPoint pointAt(TestMap& map, const QString& id) {
        // Uses the first marker stored for the id. The real cursor is moved there as well, so code
        // that reads the pointer position sees it over the marker.
        const QPoint p = map.mapFromScene(map.getMapItems().value(id).first()->getCenterPos());
        QCursor::setPos(map.viewport()->mapToGlobal(p));
        return p;
    }
    // `button` is the button that changed and `buttons` is the set held afterwards: a press passes
    // Left/Left, a drag move None/Left, a release Left/None.
    static void send(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
                     Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QCursor::setPos(w->mapToGlobal(pos));
        QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, mods);
        QApplication::sendEvent(w, &e);
    }
    static void contextMenu(TestMap& map, QPoint pos) {
        // The event reason is Mouse, as for a real right click, and it carries both viewport and
        // global positions.
        QContextMenuEvent e(QContextMenuEvent::Mouse, pos, map.viewport()->mapToGlobal(pos));
        QApplication::sendEvent(map.viewport(), &e);
    }

    QStandardItemModel model;
};
} // namespace

TEST_F(MapInteractionTest, MouseModesCheckTheirButtonAndSetTheDragMode) {
    TestMap map;
    // Each case pairs a mode with a member pointer to its button and the drag mode it should set.
    // Only pan uses ScrollHandDrag.
    const struct {
        Map::mouseDragState state;
        QPushButton* TestMap::*button;
        QGraphicsView::DragMode drag;
    } cases[] = {{Map::RubberBandMode, &TestMap::rubberBandButton, QGraphicsView::NoDrag},
                 {Map::LineMode, &TestMap::lineButton, QGraphicsView::NoDrag},
                 {Map::RulerMode, &TestMap::rulerButton, QGraphicsView::NoDrag},
                 {Map::PanMode, &TestMap::panButton, QGraphicsView::ScrollHandDrag}};
    // A new map starts in pan mode with the pan button checked.
    EXPECT_EQ(map.getDragState(), Map::PanMode);
    EXPECT_TRUE(map.panButton->isChecked());
    for (const auto& c : cases) {
        map.toggleMouseDragBehaviour(c.state);
        EXPECT_EQ(map.getDragState(), c.state);
        EXPECT_EQ(map.dragMode(), c.drag);
        // Exactly one of the four buttons is checked, the one that belongs to the mode just set.
        for (QPushButton* b : {map.panButton, map.rubberBandButton, map.lineButton, map.rulerButton})
            EXPECT_EQ(b->isChecked(), b == map.*c.button) << b->toolTip().toStdString();
    }
    // The set-up map has no mode buttons but still changes modes.
    TestMap bare(false);
    EXPECT_EQ(bare.panButton, nullptr);
    bare.toggleMouseDragBehaviour(Map::RulerMode);
    EXPECT_EQ(bare.getDragState(), Map::RulerMode);
}

TEST_F(MapInteractionTest, RulerReadsTheGroundDistanceAndKeepsItAfterRelease) {
    TestMap map;
    map.addNewItem({rec("eq", 0.001, 0.001, "Equator", 0, 60)});
    show(map);
    map.toggleMouseDragBehaviour(Map::RulerMode);
    // Ten plane metres per pixel around the origin.
    map.setTransform(QTransform::fromScale(0.1, -0.1));
    map.centerOn(0, 0);
    const QPoint start = map.mapFromScene(QPointF(-500, 0));
    const QPoint end = start + QPoint(100, 0);
    send(map.viewport(), QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    ASSERT_NE(map.ruler, nullptr);
    send(map.viewport(), QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton);
    // The reading is 998 m, not the 1000 plane metres dragged, so the ruler reports ground
    // distance rounded to whole metres.
    EXPECT_EQ(map.cursorText(), "Distance=998 m (approximately)");
    send(map.viewport(), QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
    // Releasing the button deletes the ruler item, but the last distance text stays on show.
    EXPECT_EQ(map.ruler, nullptr);
    // Moves without the button no longer show coordinates in ruler mode.
    send(map.viewport(), QEvent::MouseMove, end + QPoint(10, 10), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(map.cursorText(), "Distance=998 m (approximately)");
    // Switching to pan deletes a ruler still shown.
    send(map.viewport(), QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    ASSERT_NE(map.ruler, nullptr);
    // Changing mode in the middle of a drag must delete the ruler that is still shown.
    map.toggleMouseDragBehaviour(Map::PanMode);
    EXPECT_EQ(map.ruler, nullptr);
    send(map.viewport(), QEvent::MouseMove, start, Qt::NoButton, Qt::NoButton);
    // In pan mode a move with no button down shows coordinates again, starting with "[x=".
    EXPECT_TRUE(map.cursorText().startsWith("[x="));
}

TEST_F(MapInteractionTest, RubberBandSelectsWhatItCoversAndClearsWhenDraggedOffEverything) {
    TestMap map;
    map.addNewItem({rec("a", 45, -80, "A", 0, 60)});
    map.addNewItem({rec("b", 45.001, -80.001, "B", 1, 60)});
    show(map);
    map.toggleMouseDragBehaviour(Map::RubberBandMode);
    QSignalSpy many(&map, &Map::itemSelectionChanged);
    QSignalSpy cleared(&map, &Map::selectionCleared);
    // The press at (45, 45) lands on empty ground. The move to (790, 590) stretches the band over
    // both markers.
    const QPoint corner(45, 45);
    send(map.viewport(), QEvent::MouseButtonPress, corner, Qt::LeftButton, Qt::LeftButton);
    ASSERT_NE(map.rubberBand, nullptr);
    send(map.viewport(), QEvent::MouseMove, QPoint(790, 590), Qt::NoButton, Qt::LeftButton);
    // The selection signal may come later than the move, so the test waits for it instead of
    // checking at once.
    ASSERT_TRUE(orvtest::waitUntil([&] { return many.count() > 0; }));
    EXPECT_EQ(many.last().at(0).value<QList<QPersistentModelIndex>>().size(), 2);
    EXPECT_TRUE(map.getMapItems().value("a").first()->isSelected());
    many.clear();
    // Shrinking the band to 3 by 3 pixels near its corner leaves it covering nothing. The test
    // then expects an empty selection and selectionCleared.
    send(map.viewport(), QEvent::MouseMove, corner + QPoint(3, 3), Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(orvtest::waitUntil([&] { return many.count() > 0 && cleared.count() > 0; }));
    EXPECT_TRUE(many.last().at(0).value<QList<QPersistentModelIndex>>().isEmpty());
    EXPECT_FALSE(map.getMapItems().value("a").first()->isSelected());
    send(map.viewport(), QEvent::MouseButtonRelease, corner, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(map.rubberBand, nullptr);
    // A press on an item does not start a band: it selects the item.
    const QPoint onA = pointAt(map, "a");
    send(map.viewport(), QEvent::MouseButtonPress, onA, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(map.rubberBand, nullptr);
    EXPECT_EQ(map.getIdOfSelectedItem(), "a");
}

TEST_F(MapInteractionTest, LineSelectionPicksTheItemsItCrosses) {
    TestMap map;
    map.addNewItem({rec("a", 45, -80, "A", 0, 60)});
    map.addNewItem({rec("b", 45.002, -80.004, "B", 1, 60)});
    show(map);
    map.toggleMouseDragBehaviour(Map::LineMode);
    const QPoint a = map.mapFromScene(map.getMapItems().value("a").first()->getCenterPos());
    QSignalSpy many(&map, &Map::itemSelectionChanged);
    // The line runs from 40 pixels above a to 40 pixels below it. It crosses a, while b lies 0.004
    // degrees further west and is not crossed.
    const QPoint start = a + QPoint(0, -40);
    send(map.viewport(), QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    ASSERT_NE(map.selectionLine, nullptr);
    send(map.viewport(), QEvent::MouseMove, a + QPoint(0, 40), Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(orvtest::waitUntil([&] { return many.count() > 0; }));
    EXPECT_EQ(many.last().at(0).value<QList<QPersistentModelIndex>>().size(), 1);
    EXPECT_TRUE(map.getMapItems().value("a").first()->isSelected());
    EXPECT_FALSE(map.getMapItems().value("b").first()->isSelected());
}

TEST_F(MapInteractionTest, RightClicksChooseTheMenuBySelection) {
    TestMap map;
    map.addNewItem({rec("a", 45, -80, "A", 0, 60)});
    map.addNewItem({rec("b", 45.003, -80.004, "B", 1, 60)});
    show(map);
    QStringList seen;
    const auto readAndClose = [&](QMenu* m) {
        seen = entries(*m);
        m->close();
    };
    // Empty map, nothing selected: the general menu.
    const QPoint empty(60, 560);
    // Arm the menu catcher first. The right press and release alone open nothing here; the
    // context-menu event opens the menu.
    orvtest::onNextMenu(readAndClose);
    send(map.viewport(), QEvent::MouseButtonPress, empty, Qt::RightButton, Qt::RightButton);
    send(map.viewport(), QEvent::MouseButtonRelease, empty, Qt::RightButton, Qt::NoButton);
    contextMenu(map, empty);
    EXPECT_TRUE(seen.contains("Full view"));

    // A single unselected item: selected first, then the item menu.
    seen.clear();
    const QPoint onA = pointAt(map, "a");
    orvtest::onNextMenu(readAndClose);
    send(map.viewport(), QEvent::MouseButtonPress, onA, Qt::RightButton, Qt::RightButton);
    send(map.viewport(), QEvent::MouseButtonRelease, onA, Qt::RightButton, Qt::NoButton);
    // A right press on an unselected marker, with nothing else selected, selects it before its
    // menu opens.
    EXPECT_EQ(map.getIdOfSelectedItem(), "a");
    contextMenu(map, onA);
    // The item menu holds a single entry.
    EXPECT_EQ(seen, QStringList{"Export Selected"});

    // On another item while "a" is selected: the selection stays.
    seen.clear();
    const QPoint onB = pointAt(map, "b");
    orvtest::onNextMenu(readAndClose);
    send(map.viewport(), QEvent::MouseButtonPress, onB, Qt::RightButton, Qt::RightButton);
    send(map.viewport(), QEvent::MouseButtonRelease, onB, Qt::RightButton, Qt::NoButton);
    // A right click on b while a is selected leaves the selection as it was, so the menu acts on
    // a.
    EXPECT_TRUE(map.getMapItems().value("a").first()->isSelected());
    EXPECT_FALSE(map.getMapItems().value("b").first()->isSelected());
    contextMenu(map, onB);
    EXPECT_EQ(seen, QStringList{"Export Selected"});

    // "Export Selected" asks for the export.
    QSignalSpy exportSpy(&map, &Map::exportSelected);
    // Triggering the menu's first entry, "Export Selected", must emit exportSelected exactly once.
    orvtest::onNextMenu([](QMenu* m) { m->actions().first()->trigger(); m->close(); });
    contextMenu(map, onB);
    EXPECT_EQ(exportSpy.count(), 1);
}

TEST_F(MapInteractionTest, OverlappingItemsOfTwoIdsOfferAMenuSortedDescending) {
    TestMap map;
    // Two records of id x and one of y sit on the same point, and far lies apart. A left press
    // there opens a choice menu with one entry per id.
    map.addNewItem({rec("x", 45, -80, "Alpha", 0, 3660), rec("x", 45, -80, "Alpha", 0, 3660)});
    map.addNewItem({rec("y", 45, -80, "Zulu", 1, 61)});
    map.addNewItem({rec("far", 45.01, -80.01, "Far", 2, 60)});
    show(map);
    const QPoint on = pointAt(map, "x");
    QTest::qWait(20);
    QSignalSpy hovered(&map, &Map::itemHovered);
    QStringList seen;
    orvtest::onNextMenu([&](QMenu* m) {
        seen = entries(*m);
        m->setActiveAction(m->actions().first());
        m->close();
    });
    send(map.viewport(), QEvent::MouseButtonPress, on, Qt::LeftButton, Qt::LeftButton);
    // Entries are sorted by label in descending order, Zulu before Alpha. Durations are shown
    // short: 61 s as "1m 1s" and 3660 s as "1h 1m".
    EXPECT_EQ(seen, (QStringList{"Zulu (1m 1s)", "Alpha (1h 1m)"}));
    // Making the first entry active hovers y (true), and closing the menu un-hovers it (false), so
    // no marker stays hovered.
    ASSERT_EQ(hovered.count(), 2);
    EXPECT_EQ(hovered.at(0).at(0).toString(), "y");
    EXPECT_TRUE(hovered.at(0).at(1).toBool());
    EXPECT_EQ(hovered.at(1).at(0).toString(), "y");
    EXPECT_FALSE(hovered.at(1).at(1).toBool());
    EXPECT_FALSE(map.getMapItems().value("y").first()->isHovered());
    EXPECT_EQ(map.getHoveredId(), "");

    // Choosing an entry replaces the selection; the widget keeps no menu actions afterwards.
    map.selectItemById("far");
    // The last entry is x (Alpha). Choosing it without Control replaces the selection: both x
    // markers become selected and far is deselected.
    orvtest::onNextMenu([](QMenu* m) { m->actions().last()->trigger(); m->close(); });
    send(map.viewport(), QEvent::MouseButtonPress, on, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(map.getMapItems().value("x").first()->isSelected());
    EXPECT_TRUE(map.getMapItems().value("x").last()->isSelected());
    EXPECT_FALSE(map.getMapItems().value("far").first()->isSelected());
    // Menu actions must not pile up as children of the map. Opening the menu three more times
    // leaves the number of QAction children unchanged.
    EXPECT_TRUE(map.findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly).size() < 4);
    const int actionsBefore = map.findChildren<QAction*>().size();
    for (int i = 0; i < 3; ++i) {
        orvtest::onNextMenu([](QMenu* m) { m->close(); });
        send(map.viewport(), QEvent::MouseButtonPress, on, Qt::LeftButton, Qt::LeftButton);
    }
    EXPECT_EQ(map.findChildren<QAction*>().size(), actionsBefore);
}

TEST_F(MapInteractionTest, ControlAddsAnOverlapChoiceToTheSelection) {
    TestMap map;
    map.addNewItem({rec("x", 45, -80, "Alpha", 0, 60)});
    map.addNewItem({rec("y", 45, -80, "Zulu", 1, 60)});
    map.addNewItem({rec("far", 45.01, -80.01, "Far", 2, 60)});
    show(map);
    map.selectItemById("far");
    QTest::keyPress(map.viewport(), Qt::Key_Control, Qt::ControlModifier);
    // With Control held, the first entry (y, Zulu) is added to the selection and far, chosen
    // before, stays selected.
    orvtest::onNextMenu([](QMenu* m) { m->actions().first()->trigger(); m->close(); });
    const QPoint on = pointAt(map, "x");
    send(map.viewport(), QEvent::MouseButtonPress, on, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    QTest::keyRelease(map.viewport(), Qt::Key_Control);
    EXPECT_TRUE(map.getMapItems().value("y").first()->isSelected());
    EXPECT_TRUE(map.getMapItems().value("far").first()->isSelected());
}

TEST_F(MapInteractionTest, GeneralMenuEntriesFollowMapKindAndProjection) {
    // The list holds every entry in order. Each case drops what it should not show and fills in
    // "Station" or "Site" for the names entry.
    const QStringList full{"Full view",     "Show/Hide",          "  Grid",
                           "  %1 names",    "Export to...",       "  CSV",
                           "  KML",         "Fetch background map", "  Open Topo Map",
                           "  OSM Wikimedia Map", "  Open Cycle Map", "Re-fetch background"};
    const struct {
        int kind;
        ProjectionType projection;
        bool exportEnabled;
        const char* names;
        bool fetch;
        bool receivers;
    } cases[] = {{0, WebMercator, true, "Station", true, true},
                 {1, WebMercator, true, "Station", true, false},
                 {2, WebMercator, true, "Site", true, false},
                 {2, UTM, true, "Site", false, false},
                 {0, UTM, false, "Station", false, true}};
    for (const auto& c : cases) {
        TestMap map(true, c.kind);
        map.exportEnabled = c.exportEnabled;
        if (c.projection == UTM)
            map.setProjection(VtMapProjection(UTM, QGeoCoordinate(45, -80)));
        QMenu menu;
        map.buildGeneralMenu(menu);
        QStringList expected;
        for (const QString& e : full) {
            if (!c.exportEnabled && (e == "Export to..." || e == "  CSV" || e == "  KML"))
                continue;
            // Testing for "Map" removes the three background-map names together with the fetch
            // entries.
            if (!c.fetch && (e.contains("Fetch") || e.contains("Map") || e.contains("Re-fetch")))
                continue;
            expected << QString(e).replace("%1", c.names);
        }
        if (c.receivers)
            expected << "Clear Receiver Icons";
        EXPECT_EQ(entries(menu), expected) << c.kind << " " << c.projection;
    }
}

TEST_F(MapInteractionTest, GridEntryAndTickFollowTheMapState) {
    TestMap map;
    map.addNewItem({rec("a", 45, -80, "A", 0, 60)});
    show(map);
    // The test expects the Open Cycle Map entry to carry an icon once the background has been
    // fetched, marking it as the current background.
    map.fetchBackground(true);
    QMenu menu;
    map.buildGeneralMenu(menu);
    QAction* gridAction = nullptr;
    QAction* current = nullptr;
    for (QAction* a : menu.actions())
        if (a->menu())
            for (QAction* sub : a->menu()->actions()) {
                if (sub->text() == "Grid")
                    gridAction = sub;
                if (sub->text() == "Open Cycle Map")
                    current = sub;
            }
    ASSERT_NE(gridAction, nullptr);
    ASSERT_NE(current, nullptr);
    EXPECT_FALSE(current->icon().isNull());
    // The grid starts visible with its entry ticked. Unticking hides the grid at once, with no
    // further event needed.
    EXPECT_TRUE(gridAction->isChecked());
    gridAction->setChecked(false);
    EXPECT_FALSE(map.getGrid()->isVisible());
}
