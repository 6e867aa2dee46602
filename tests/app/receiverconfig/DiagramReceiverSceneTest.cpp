// The receiver panel scene: which panel a type gets, selection by click and context menu,
// zoom bounds, and following the configuration.
#include "DiagramTestSupport.h"

#include "receiverconfig/ChannelSettingsItem.h"
#include "receiverconfig/DiagramKVR1M.h"
#include "receiverconfig/DiagramKVR4M.h"
#include "receiverconfig/DiagramKVR4N.h"
#include "receiverconfig/DiagramKVR6E.h"
#include "receiverconfig/DiagramReceiverChannel.h"
#include "receiverconfig/DiagramReceiverScene.h"
#include "receiverconfig/DiagramZNL4M.h"
#include "receiverconfig/DiagramZT40.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGraphicsSceneWheelEvent>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace diagramtest;

namespace {
// Function-local static list, so the capture-less lambda handed to qInstallMessageHandler, which
// must be a plain function pointer, can still collect warnings; the test clears it before each
// capture.
QStringList& warnings() {
    static QStringList lines;
    return lines;
}

// Each test starts from a KVR6E configuration and builds its own scene. The static
// DiagramReceiverChannel::menuRunner is swapped out so context menus never run modally: each
// opening is counted, and chooseInMenu, when set, picks the action to return.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        model = configurationOf(RECEIVER_KVR6E);
        previousRunner = DiagramReceiverChannel::menuRunner;
        // Returning nullptr when chooseInMenu is empty behaves like a dismissed menu, so nothing
        // is written to the model.
        DiagramReceiverChannel::menuRunner = [this](QMenu& menu, const QPoint&) -> QAction* {
            ++menusOpened;
            return chooseInMenu ? chooseInMenu(menu) : nullptr;
        };
    }
    // menuRunner is static, so without this restore the lambda, which captures this fixture, would
    // outlive the test and be called by later ones.
    void TearDown() override { DiagramReceiverChannel::menuRunner = previousRunner; }

    // A view without frame or scroll bars whose viewport is `width` pixels wide.
    void show(int width = 1050) {
        // The scene must already exist, since the view only keeps a pointer to it; calling show
        // again replaces the previous view.
        view = std::make_unique<QGraphicsView>(scene.get());
        view->setFrameShape(QFrame::NoFrame);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Top-left alignment with no frame or scroll bars makes scene coordinates land on
        // predictable viewport pixels, which the clicks and the pixel checks rely on.
        view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        view->resize(width, 600);
        view->show();
        // A failed ASSERT here leaves only show(), not the calling test, so the test goes on to
        // its own checks.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // The zoom test takes its fit-to-width limit from this width, so it must be exactly the
        // requested width.
        ASSERT_EQ(view->viewport()->width(), width);
    }
    // Maps the centre of the element's bounding rectangle from item to scene to viewport
    // coordinates. getItem's result is used unchecked, so the id must exist on the current panel.
    QPoint at(const QString& id) const {
        QGraphicsItem* item = scene->getPanel()->getItem(id);
        return view->mapFromScene(item->mapToScene(item->boundingRect().center()));
    }
    void click(const QPoint& p, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(view->viewport(), button, Qt::NoModifier, p);
    }
    // A context-menu event with reason Mouse is what reaches selection-and-menu handling; a right
    // press and release alone changes nothing, as LeftClicksSelectAndReportElements shows.
    void rightClick(const QPoint& p) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, p, view->viewport()->mapToGlobal(p));
        QApplication::sendEvent(view->viewport(), &event);
    }
    // Zoom is applied to the panel item's transform, not to the view, so its horizontal factor m11
    // is the zoom level.
    double scale() const { return scene->getPanel()->transform().m11(); }
    // The event goes straight to the scene at scene position (100, 100), so it works with or
    // without a view. A delta of 120 is one standard wheel notch, and its sign chooses zooming in
    // or out.
    void wheel(int delta) {
        QGraphicsSceneWheelEvent event(QEvent::GraphicsSceneWheel);
        event.setDelta(delta);
        event.setScenePos(QPointF(100, 100));
        QApplication::sendEvent(scene.get(), &event);
    }

    // Members are destroyed in reverse order: the view goes before the scene it shows, and the
    // scene before the model it reads.
    std::unique_ptr<ConfigTreeModel> model;
    std::unique_ptr<DiagramReceiverScene> scene;
    std::unique_ptr<QGraphicsView> view;
    std::function<QAction*(QMenu&, const QPoint&)> previousRunner;
    std::function<QAction*(QMenu&)> chooseInMenu;
    int menusOpened = 0;
};
} // namespace

// configurationOf builds a KVR6E, and the type is then switched to KVR6, which the scene cannot
// draw.
TEST_F(SceneTest, UnsupportedTypeShowsNothingUntilRefreshedWithASupportedOne) {
    model->setData(model->getReceiverIndex(ReceiverPanelItem::ReceiverType), QVariant::fromValue(RECEIVER_KVR6));
    warnings().clear();
    // The handler is installed only around construction, so it captures exactly the warning the
    // constructor emits; the previous handler is reinstalled right after.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg)
            warnings() << text;
    });
    scene = std::make_unique<DiagramReceiverScene>(model.get());
    qInstallMessageHandler(previous);
    EXPECT_EQ(scene->getPanel(), nullptr);
    EXPECT_TRUE(scene->items().isEmpty());
    EXPECT_EQ(warnings(), QStringList({"Unsupported receiver type 7"}));

    // Without a panel every panel operation is ignored; the index is kept.
    QSignalSpy selected(scene.get(), &DiagramReceiverScene::itemSelected);
    // With no panel these calls do nothing. Only the click emits itemSelected, reporting "---", so
    // the spy counts exactly one.
    scene->setScheduledItemIdx(1);
    scene->setSelection("E1");
    scene->updateFromModel();
    wheel(120);
    show();
    wheel(120);
    click(QPoint(50, 50));
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toString(), "---");
    // The scheduled index set while no panel existed survives every ignored operation.
    EXPECT_EQ(scene->getScheduledItemIdx(), 1);

    model->setData(model->getReceiverIndex(ReceiverPanelItem::ReceiverType), QVariant::fromValue(RECEIVER_KVR6E));
    // Refreshing after switching to a supported type builds the panel, keeps the scheduled index,
    // and shrinks the scene rectangle to the items' bounds.
    scene->refreshReceiverPanel();
    ASSERT_NE(dynamic_cast<DiagramKVR6E*>(scene->getPanel()), nullptr);
    EXPECT_EQ(scene->getScheduledItemIdx(), 1);
    EXPECT_EQ(scene->sceneRect(), scene->itemsBoundingRect());

    // A further refresh replaces the panel with one of the new type.
    model->setData(model->getReceiverIndex(ReceiverPanelItem::ReceiverType), QVariant::fromValue(RECEIVER_ZT40));
    scene->refreshReceiverPanel();
    EXPECT_NE(dynamic_cast<DiagramZT40*>(scene->getPanel()), nullptr);
}

TEST_F(SceneTest, LeftClicksSelectAndReportElements) {
    scene = std::make_unique<DiagramReceiverScene>(model.get());
    show();
    QSignalSpy selected(scene.get(), &DiagramReceiverScene::itemSelected);
    const struct {
        QString id;
        QString reported;
    } cases[] = {{"E1", "E1"}, {"H5", "H5"}, {"NET", "NET"}, {"GNSS", "GNSS"}};
    for (const auto& c : cases) {
        click(at(c.id));
        ASSERT_FALSE(selected.isEmpty()) << c.id.toStdString();
        EXPECT_EQ(selected.takeLast().at(0).toString(), c.reported);
        EXPECT_EQ(scene->getSelection().getIdSelection(), QStringList({c.id}));
    }
    // The right button changes nothing; the case reports "---" and clears.
    QTest::mousePress(view->viewport(), Qt::RightButton, Qt::NoModifier, at("E2"));
    QTest::mouseRelease(view->viewport(), Qt::RightButton, Qt::NoModifier, at("E2"));
    EXPECT_TRUE(selected.isEmpty());
    EXPECT_EQ(scene->getSelection().getIdSelection(), QStringList({"GNSS"}));
    // Scene point (680, 20) is used as a spot on no selectable element; a left click there reports
    // "---" and empties the selection.
    click(view->mapFromScene(QPointF(680, 20)));
    EXPECT_EQ(selected.takeLast().at(0).toString(), "---");
    EXPECT_TRUE(scene->getSelection().getIdSelection().isEmpty());

    // Programmatic selection accepts a known id, clears on an unknown one, and never emits
    // itemSelected.
    scene->setSelection("H2");
    EXPECT_EQ(scene->getSelection().getIdSelection(), QStringList({"H2"}));
    scene->setSelection("nothing");
    EXPECT_TRUE(scene->getSelection().getIdSelection().isEmpty());
    EXPECT_TRUE(selected.isEmpty());
}

TEST_F(SceneTest, RightClicksSelectThenOpenTheChannelsMenu) {
    scene = std::make_unique<DiagramReceiverScene>(model.get());
    show();
    QSignalSpy selected(scene.get(), &DiagramReceiverScene::itemSelected);
    rightClick(at("E1"));
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.takeFirst().at(0).toString(), "E1");
    EXPECT_EQ(menusOpened, 1);

    // Right-clicking the element that is already selected emits nothing but still opens the menu.
    rightClick(at("E1"));
    EXPECT_TRUE(selected.isEmpty());
    EXPECT_EQ(menusOpened, 2);

    // Right-clicking off any element reports "---" but, unlike a left click, keeps E1 selected and
    // opens no menu.
    rightClick(view->mapFromScene(QPointF(680, 20)));
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.takeFirst().at(0).toString(), "---");
    EXPECT_EQ(scene->getSelection().getIdSelection(), QStringList({"E1"}));
    EXPECT_EQ(menusOpened, 2);
}

TEST_F(SceneTest, GainChosenInAMenuShowsAtTheNextRepaint) {
    scene = std::make_unique<DiagramReceiverScene>(model.get());
    show();
    // The runner hands back the "Very High" action from the "Gain" submenu, as if the user had
    // picked it.
    chooseInMenu = [](QMenu& menu) { return actionNamed(submenu(menu, "Gain"), "Very High"); };
    rightClick(at("E2"));
    // Channel 0's E2 gain is written to the model at once, as configuration value 5.
    EXPECT_EQ(configValueToInt(model->getChannelData(0, "E2", ChannelSettingsItem::Gain)), 5);
    // The image contents do not matter; rendering only forces a paint, which is when the element's
    // labels are refreshed from the model.
    QImage image(800, 450, QImage::Format_ARGB32);
    QPainter painter(&image);
    scene->render(&painter);
    EXPECT_TRUE(textsOf(scene->getPanel()->getItem("E2")).contains("Gain: Very High"));
}

TEST_F(SceneTest, WheelZoomStaysBetweenHalfAndTheFitToWidth) {
    scene = std::make_unique<DiagramReceiverScene>(model.get());
    // Before any view exists there is no width to fit, so the wheel leaves the scale at 1.
    wheel(120); // no view: nothing to fit
    EXPECT_DOUBLE_EQ(scale(), 1.0);
    show(1050); // 1.5 times the panel's 700
    // Each notch multiplies by 1.1: 1.1, 1.21, 1.331, 1.4641. The next step, 1.61051, is clamped
    // to the fit-to-width factor 1050 / 700 = 1.5 and stays there.
    for (double expected : {1.1, 1.21, 1.331, 1.4641, 1.5, 1.5}) {
        wheel(120);
        EXPECT_NEAR(scale(), expected, 1e-9);
    }
    scene->resetScale();
    // Each notch divides by 1.1, from 1/1.1 ≈ 0.9091 down to 1.1^-7 ≈ 0.5132. The tolerance 5e-5
    // covers these values being rounded to four places.
    for (double expected : {0.9091, 0.8264, 0.7513, 0.6830, 0.6209, 0.5645, 0.5132}) {
        wheel(-120);
        EXPECT_NEAR(scale(), expected, 5e-5);
    }
    // The next step, ≈ 0.4665, is clamped to the lower bound 0.5, and further notches leave it
    // there.
    wheel(-120);
    EXPECT_DOUBLE_EQ(scale(), 0.5);
    wheel(-120);
    EXPECT_DOUBLE_EQ(scale(), 0.5);

    // A panel built outside any scene gives the unzoomed bounds of itself and its children, which
    // the double-click must restore.
    const QRectF unzoomed = [this] {
        DiagramKVR6E reference(nullptr);
        return reference.mapRectToScene(reference.childrenBoundingRect() | reference.boundingRect());
    }();
    // A double click on the viewport resets the zoom to 1 and fits the scene rectangle back to the
    // unzoomed panel.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_DOUBLE_EQ(scale(), 1.0);
    EXPECT_EQ(scene->sceneRect(), scene->itemsBoundingRect());
    EXPECT_EQ(scene->sceneRect(), unzoomed);
}

// Renders every drawn receiver into a view; with ORV_SCREENSHOT_DIR set the views are saved
// as PNGs to be looked at.
TEST_F(SceneTest, PanelsPaintTheirBodiesAndConnectors) {
    // Each drawn receiver type is rebuilt with network setting 0 set to 2 and H1 selected before
    // its view is grabbed.
    for (int type : {RECEIVER_KVR4M, RECEIVER_KVR4N, RECEIVER_KVR1M, RECEIVER_ZNL4M, RECEIVER_KVR6E, RECEIVER_ZNL6E,
                     RECEIVER_ZT40}) {
        model = configurationOf(type);
        model->setData(model->getNetworkIndex(0), 2);
        scene = std::make_unique<DiagramReceiverScene>(model.get());
        scene->setSelection("H1");
        show(760);
        // The wait lets the resize and repaint go through before grab() takes the pixels.
        view->resize(760, 420);
        QTest::qWait(20);
        const QImage shot = view->grab().toImage();
        // The case is gray, an enabled electric connector black, the network port dark gray.
        const QPointF e1Corner = scene->getPanel()->getItem("E1")->sceneBoundingRect().topLeft();
        // The pixel 3 right of and 20 below E1's top-left corner must lie on the connector body,
        // which is drawn black when enabled.
        EXPECT_EQ(shot.pixelColor(view->mapFromScene(e1Corner + QPointF(3, 20))), QColor(Qt::black)) << type;
        // 15 pixels inside the panel's right edge, at y = 200, must be case gray (160, 160, 164).
        const QPoint caseAt = view->mapFromScene(QPointF(scene->getPanel()->boundingRect().right() - 15, 200));
        EXPECT_EQ(shot.pixelColor(caseAt), QColor(160, 160, 164)) << type;
        // PNGs are written only when the variable is set and non-empty, one per type, named by its
        // numeric type.
        if (const char* dir = qgetenv("ORV_SCREENSHOT_DIR").isEmpty() ? nullptr : getenv("ORV_SCREENSHOT_DIR"))
            shot.save(QStringLiteral("%1/panel_%2.png").arg(dir).arg(type));
    }
}

TEST_F(SceneTest, CompactPanelsAreBuiltForTheirTypes) {
    const struct {
        int type;
        std::function<bool(DiagramReceiverPanel*)> is;
    } cases[] = {
        {RECEIVER_KVR4M, [](DiagramReceiverPanel* p) { return dynamic_cast<DiagramKVR4M*>(p) != nullptr; }},
        {RECEIVER_KVR4N, [](DiagramReceiverPanel* p) { return dynamic_cast<DiagramKVR4N*>(p) != nullptr; }},
        {RECEIVER_KVR1M, [](DiagramReceiverPanel* p) { return dynamic_cast<DiagramKVR1M*>(p) != nullptr; }},
        {RECEIVER_ZNL4M, [](DiagramReceiverPanel* p) { return dynamic_cast<DiagramZNL4M*>(p) != nullptr; }},
    };
    // For each compact type, the scene must create the matching panel class and title it with the
    // type's commercial name from receiverArray.
    for (const auto& c : cases) {
        model = configurationOf(c.type);
        scene = std::make_unique<DiagramReceiverScene>(model.get());
        ASSERT_NE(scene->getPanel(), nullptr) << c.type;
        EXPECT_TRUE(c.is(scene->getPanel())) << c.type;
        EXPECT_EQ(scene->getPanel()->getTitle()->toPlainText(), receiverArray[c.type].commercialName);
    }
}

// On the KVR-4N the port and GNSS block are plain circles: a click on them is a click on the case.
TEST_F(SceneTest, Kvr4nPortAndGnssAreNotSelectable) {
    model = configurationOf(RECEIVER_KVR4N);
    scene = std::make_unique<DiagramReceiverScene>(model.get());
    show(760);
    QSignalSpy selected(scene.get(), &DiagramReceiverScene::itemSelected);
    // H1 stays selectable on this panel, which shows that the clicks below do hit the panel.
    click(at("H1"));
    EXPECT_EQ(selected.takeLast().at(0).toString(), "H1");
    for (const char* id : {"NET", "GNSS"}) {
        click(at(id));
        ASSERT_FALSE(selected.isEmpty()) << id;
        EXPECT_EQ(selected.takeLast().at(0).toString(), "---") << id;
        EXPECT_TRUE(scene->getSelection().getIdSelection().isEmpty()) << id;
    }
    // The KVR-4M serves as contrast: its network port reports its own id. A new spy is needed
    // because the scene has been replaced.
    model = configurationOf(RECEIVER_KVR4M);
    scene = std::make_unique<DiagramReceiverScene>(model.get());
    show(760);
    QSignalSpy selectedOn4m(scene.get(), &DiagramReceiverScene::itemSelected);
    click(at("NET"));
    EXPECT_EQ(selectedOn4m.takeLast().at(0).toString(), "NET");
}
