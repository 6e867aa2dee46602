// Receiver front panels: layouts, anchoring, channel texts and menus, and gain re-mapping when
// the sensor changes.
#include "DiagramTestSupport.h"

#include "receiverconfig/ChannelSettingsItem.h"
#include "receiverconfig/ConfigMetaItem.h"
#include "receiverconfig/DiagramElectricChannel.h"
#include "receiverconfig/DiagramGNSS.h"
#include "receiverconfig/DiagramKVR1M.h"
#include "receiverconfig/DiagramKVR4M.h"
#include "receiverconfig/DiagramKVR4N.h"
#include "receiverconfig/DiagramKVR6E.h"
#include "receiverconfig/DiagramLargeScreen.h"
#include "receiverconfig/DiagramMagneticChannel.h"
#include "receiverconfig/DiagramNetPort.h"
#include "receiverconfig/DiagramReceiverScene.h"
#include "receiverconfig/DiagramScreen.h"
#include "receiverconfig/DiagramZNL4M.h"
#include "receiverconfig/DiagramZNL6E.h"
#include "receiverconfig/DiagramZT40.h"
#include "receiverconfig/SelectionHandler.h"

#include "vtlib/base/SensorType.h"
#include "vtlib/base/TransmitterTypes.h"

#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSvgItem>
#include <QGraphicsTextItem>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace diagramtest;

namespace {
// Maps the item's bounding rectangle into panel coordinates. An unknown id gives an empty
// rectangle.
QRectF onPanel(const DiagramReceiverPanel& panel, const QString& id) {
    const QGraphicsItem* item = panel.getItem(id);
    return item ? panel.mapRectFromItem(item, item->boundingRect()) : QRectF();
}

// Pixels of a rendered panel inside a circle: near white and near black.
struct Tones {
    int light = 0;
    int dark = 0;
};
// Scans the square around the centre and skips pixels farther than the radius. It counts a pixel
// as light when all three channels are over 220, and as dark when all are under 60.
Tones tonesAround(const QImage& image, QPointF centre, qreal radius) {
    Tones tones;
    for (int y = int(centre.y() - radius); y <= int(centre.y() + radius); ++y)
        for (int x = int(centre.x() - radius); x <= int(centre.x() + radius); ++x) {
            if (QLineF(centre, QPointF(x, y)).length() > radius)
                continue;
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 220 && c.green() > 220 && c.blue() > 220)
                ++tones.light;
            if (c.red() < 60 && c.green() < 60 && c.blue() < 60)
                ++tones.dark;
        }
    return tones;
}

// Paints only the 550×350 area that the compact panels fill, on a white background, so the
// untouched area counts as light.
QImage renderPanelArea(QGraphicsScene& scene) {
    QImage image(550, 350, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    scene.render(&painter, QRectF(0, 0, 550, 350), QRectF(0, 0, 550, 350));
    return image;
}

// Gives the top-left corner of the item's body in its parent's coordinates, which for these items
// is the panel.
QPointF bodyOnPanel(const QGraphicsItem* item) {
    return item->mapRectToParent(item->boundingRect()).topLeft();
}

QStringList idsOf(const DiagramReceiverPanel& panel) {
    QStringList ids;
    for (const DiagramItem* item : panel.getItems())
        ids << item->id;
    return ids;
}

// Paints the scene once into an image that is then thrown away. The tests call it before reading
// channel texts, so anything the items set up while painting is in place.
void repaint(QGraphicsScene& scene) {
    QImage image(800, 450, QImage::Format_ARGB32);
    QPainter painter(&image);
    scene.render(&painter);
}

// A scene over a configuration of the type, with the channel of a tag.
struct PanelFixture {
    // The model can be edited before build(), and the scene then reads those edits when it is
    // made. channel() may only be called after build().
    explicit PanelFixture(int type) : model(configurationOf(type)) {}
    void build() { scene = std::make_unique<DiagramReceiverScene>(model.get()); }
    DiagramReceiverChannel* channel(const QString& tag) const {
        // Gives null when the tag is missing or its item is not a channel.
        return dynamic_cast<DiagramReceiverChannel*>(scene->getPanel()->getItem(tag));
    }
    std::unique_ptr<ConfigTreeModel> model;
    std::unique_ptr<DiagramReceiverScene> scene;
};
} // namespace

// Bodies sit at twice their anchor coordinates. E2 at (400, 20) comes from (200, 10), H6 at (560,
// 260) from (280, 130), and ZNL6E's E5 from (47 + 240, 10).
TEST(DiagramPanelTest, LayoutsPlaceTheirElementsAtTwiceTheirAnchors) {
    DiagramKVR6E kvr(nullptr);
    EXPECT_EQ(idsOf(kvr), QStringList({"E1", "E2", "H1", "H2", "H3", "H4", "H5", "H6", "NET", "GNSS"}));
    EXPECT_EQ(kvr.boundingRect(), QRectF(0, 0, 700, 370));
    EXPECT_EQ(bodyOnPanel(kvr.getItem("E2")), QPointF(400, 20));
    EXPECT_EQ(bodyOnPanel(kvr.getItem("H6")), QPointF(560, 260));
    EXPECT_EQ(kvr.mapRectFromItem(kvr.getItem("NET"), kvr.getItem("NET")->boundingRect()), QRectF(250, 250, 80, 80));
    // getItems keeps the listed order, so H4, the sixth entry, is at index 5.
    EXPECT_EQ(kvr.getItem("H4"), kvr.getItems().at(5));
    EXPECT_EQ(kvr.getItem("nothing"), nullptr);
    EXPECT_EQ(kvr.getLogo()->pos(), QPointF(215, 130));
    EXPECT_NEAR(kvr.mapRectFromItem(kvr.getLogo(), kvr.getLogo()->boundingRect()).width(), 90.0, 1e-9);

    DiagramZNL6E znl(nullptr);
    EXPECT_EQ(idsOf(znl), QStringList({"E1", "E2", "E3", "E4", "E5", "H1", "H2", "H3", "NET", "GNSS"}));
    EXPECT_EQ(znl.getItem("H4"), nullptr);
    EXPECT_EQ(bodyOnPanel(znl.getItem("E5")), QPointF(2 * (47 + 240), 20));

    DiagramZT40 zt(nullptr);
    EXPECT_EQ(zt.boundingRect(), QRectF(0, 0, 720, 380));
    EXPECT_EQ(bodyOnPanel(zt.getItem("GNSS")), QPointF(100, 300));
    const DiagramLargeScreen* screen = nullptr;
    for (QGraphicsItem* child : zt.childItems())
        if (auto* s = dynamic_cast<DiagramLargeScreen*>(child))
            screen = s;
    ASSERT_NE(screen, nullptr);
    // The ZT40 has exactly one large screen among its children, and this finds it by type.
    EXPECT_EQ(screen->mapRectToParent(screen->boundingRect()), QRectF(160, 136, 250, 180));
}

TEST(DiagramPanelTest, Zt40MirrorsItsElectrodesAndLabelsItsSensorsBelow) {
    DiagramZT40 zt(nullptr);
    auto* e1 = dynamic_cast<DiagramElectricChannel*>(zt.getItem("E1"));
    ASSERT_NE(e1, nullptr);
    const QRectF body = e1->boundingRect();
    // On the ZT40 the red electrode sits on the right half of the body. On the KVR6E it sits on
    // the left.
    EXPECT_GE(e1->redElectrodeX(), body.center().x());
    for (const char* tag : {"H1", "H2", "H3"}) {
        QGraphicsItem* h = zt.getItem(tag);
        bool below = false;
        for (QGraphicsItem* child : h->childItems())
            if (auto* label = dynamic_cast<QGraphicsSimpleTextItem*>(child))
                if (label->text() == tag)
                    below = label->pos().y() >= h->boundingRect().bottom();
        EXPECT_TRUE(below) << tag;
    }
    DiagramKVR6E kvr(nullptr);
    auto* kvrE1 = dynamic_cast<DiagramElectricChannel*>(kvr.getItem("E1"));
    EXPECT_LT(kvrE1->redElectrodeX(), kvrE1->boundingRect().center().x());
}

TEST(DiagramPanelTest, CardinalDirectionsKeepTheirSpacing) {
    const struct {
        bool reversed;
        QStringList order;
        QList<qreal> xs;
    } cases[] = {{false, {"N+", "S-", "E+", "W-"}, {302, 356, 423, 472}},
                 {true, {"S-", "N+", "W-", "E+"}, {302, 353, 417, 471}}};
    for (const auto& c : cases) {
        DiagramZT40 panel(nullptr);
        // Children present before the call are skipped, so only the labels this call adds are
        // checked.
        const QList<QGraphicsItem*> before = panel.childItems();
        panel.addCardinalDirections(302, 83, c.reversed);
        QStringList order;
        QList<qreal> xs;
        for (QGraphicsItem* child : panel.childItems()) {
            if (before.contains(child))
                continue;
            auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(child);
            ASSERT_NE(text, nullptr);
            order << text->text();
            xs << text->pos().x();
            EXPECT_EQ(text->pos().y(), 83);
        }
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(xs, c.xs);
    }
}

TEST(DiagramPanelTest, ElectricChannelShowsDistancesOrTheDipole) {
    PanelFixture mt(RECEIVER_KVR6E);
    // In MT the electric channel shows both electrode distances with two decimals. In CSAMT the
    // only text ending in "m" is the line length.
    mt.model->setData(mt.model->getMetaIndex(ConfigMetaItem::SurveyTechnique), QVariant::fromValue(SURVEY_TECHNIQUE_MT));
    mt.model->setChannelData(0, "E1", ChannelSettingsItem::Length1, 30.0);
    mt.model->setChannelData(0, "E1", ChannelSettingsItem::Length2, 45.5);
    mt.build();
    repaint(*mt.scene);
    const QStringList mtTexts = textsOf(mt.channel("E1"));
    EXPECT_TRUE(mtTexts.contains("30.00m"));
    EXPECT_TRUE(mtTexts.contains("45.50m"));
    EXPECT_TRUE(mtTexts.contains("Gain: Normal"));

    PanelFixture csamt(RECEIVER_KVR6E);
    csamt.model->setData(csamt.model->getMetaIndex(ConfigMetaItem::SurveyTechnique),
                         QVariant::fromValue(SURVEY_TECHNIQUE_CSAMT));
    csamt.model->setChannelData(0, "E1", ChannelSettingsItem::LineLength, 100.0);
    csamt.build();
    repaint(*csamt.scene);
    QStringList lengths;
    for (const QString& text : textsOf(csamt.channel("E1")))
        if (text.endsWith('m'))
            lengths << text;
    EXPECT_EQ(lengths, QStringList({"100.00m"}));
}

TEST(DiagramPanelTest, MagneticChannelTextsAndMenusFollowSensorAndTechnique) {
    PanelFixture tdem(RECEIVER_KVR6E);
    tdem.model->setData(tdem.model->getMetaIndex(ConfigMetaItem::SurveyTechnique),
                        QVariant::fromValue(SURVEY_TECHNIQUE_TDEM));
    // In TDEM, low-pass filter row 0 reads "TDEM". That is the only filter choice, and "Enabled"
    // is the first menu entry.
    tdem.model->setChannelData(0, "H1", ChannelSettingsItem::LowPassFilter, 0);
    tdem.build();
    repaint(*tdem.scene);
    EXPECT_TRUE(textsOf(tdem.channel("H1")).contains("LPF: TDEM"));
    QMenu tdemMenu;
    tdem.channel("H1")->buildMenu(tdemMenu);
    EXPECT_EQ(actionTexts(submenu(tdemMenu, "Low Pass Filter")), QStringList({"TDEM"}));
    EXPECT_EQ(actionTexts(&tdemMenu).mid(0, 1), QStringList({"Enabled"}));

    // The loop assumes the sensor ids from WZE01 to CUSTOM are contiguous. None of these sensors
    // has a gain group, so the gain text is empty and the "Gain" submenu has no entries.
    for (int type = SENSOR_WZE01; type <= SENSOR_CUSTOM; ++type) {
        PanelFixture noGroup(RECEIVER_KVR6E);
        noGroup.model->setChannelData(0, "H2", ChannelSettingsItem::SensorTypeId, type);
        noGroup.build();
        EXPECT_EQ(noGroup.channel("H2")->getGain(), "") << type;
        QMenu menu;
        noGroup.channel("H2")->buildMenu(menu);
        ASSERT_NE(submenu(menu, "Gain"), nullptr);
        EXPECT_TRUE(submenu(menu, "Gain")->actions().isEmpty()) << type;
    }
}

TEST(DiagramPanelTest, EnabledEntryTogglesTheChannel) {
    PanelFixture f(RECEIVER_KVR6E);
    f.build();
    DiagramReceiverChannel* e2 = f.channel("E2");
    QMenu menu;
    e2->buildMenu(menu);
    QAction* enabled = actionNamed(&menu, "Enabled");
    ASSERT_NE(enabled, nullptr);
    EXPECT_TRUE(enabled->isChecked());
    // Applying the checked "Enabled" action clears the stored flag. The channel then shows only
    // its tag and offers only the unchecked entry.
    e2->applyAction(enabled);
    EXPECT_FALSE(f.model->getChannelData(0, "E2", ChannelSettingsItem::Enabled).toBool());
    repaint(*f.scene);
    EXPECT_EQ(textsOf(e2), QStringList({"E2"})); // only its tag label
    QMenu after;
    e2->buildMenu(after);
    EXPECT_EQ(actionTexts(&after), QStringList({"Enabled"}));
    EXPECT_FALSE(actionNamed(&after, "Enabled")->isChecked());
}

TEST(DiagramPanelTest, ChoosingASensorKeepsTheGainByName) {
    const struct {
        int from;
        const char* fromGain;
        int to;
        int expectedRow;
    } cases[] = {{SENSOR_KCR145, "High", SENSOR_ZKCR20, 1},  // grouping 1 -> 2
                 {SENSOR_ZKCR20, "Very High", SENSOR_NTK3000, 0}, // grouping 2 -> the "Normal" row of 3
                 {SENSOR_WZE01, "", SENSOR_ZKCR20, 0}};           // no group -> "Normal"
    for (const auto& c : cases) {
        PanelFixture f(RECEIVER_KVR6E);
        f.model->setChannelData(0, "H1", ChannelSettingsItem::SensorTypeId, c.from);
        GainProxyModel gains;
        gains.setGroupingFilter(static_cast<SensorType>(c.from));
        // When the name is not found in the sensor's grouping, row 0 stays, as with the empty name
        // of WZE01.
        int row = 0;
        for (int r = 0; r < gains.rowCount(); ++r)
            if (gains.index(r, GainModel::NameColumn).data().toString() == c.fromGain)
                row = r;
        f.model->setChannelData(0, "H1", ChannelSettingsItem::Gain, row);
        f.build();
        QMenu menu;
        f.channel("H1")->buildMenu(menu);
        QAction* sensor = sensorAction(menu, c.to);
        ASSERT_NE(sensor, nullptr) << c.to;
        f.channel("H1")->applyAction(sensor);
        EXPECT_EQ(configValueToInt(f.model->getChannelData(0, "H1", ChannelSettingsItem::SensorTypeId)), c.to);
        EXPECT_EQ(configValueToInt(f.model->getChannelData(0, "H1", ChannelSettingsItem::Gain)), c.expectedRow)
            << c.from << " -> " << c.to;
    }
}

TEST(DiagramPanelTest, ShowingAConfigurationNeverRewritesStoredGains) {
    PanelFixture f(RECEIVER_KVR6E);
    ConfigTreeModel& model = *f.model;
    model.addScheduledItem("second", QDateTime(QDate(2026, 1, 2), QTime(0, 0), Qt::UTC),
                           QDateTime(QDate(2026, 1, 2), QTime(1, 0), Qt::UTC), true, QModelIndex());
    ASSERT_EQ(configValueToInt(model.getChannelData(1, "H1", ChannelSettingsItem::SensorTypeId)), SENSOR_KCR145);
    model.setChannelData(0, "H1", ChannelSettingsItem::Gain, 2); // "High" of grouping 1
    model.setChannelData(1, "H1", ChannelSettingsItem::Gain, 0); // "Low"
    // The spy counts every dataChanged signal, so switching the shown item, refreshing and
    // updating must all leave the stored gains untouched.
    QSignalSpy changes(&model, qOverload<>(&ConfigTreeModel::dataChanged));
    f.build();
    f.scene->setScheduledItemIdx(1);
    EXPECT_EQ(f.channel("H1")->getGain(), "Low");
    f.scene->setScheduledItemIdx(0);
    EXPECT_EQ(f.channel("H1")->getGain(), "High");
    f.scene->refreshReceiverPanel();
    f.scene->updateFromModel();
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(configValueToInt(model.getChannelData(0, "H1", ChannelSettingsItem::Gain)), 2);
    EXPECT_EQ(configValueToInt(model.getChannelData(1, "H1", ChannelSettingsItem::Gain)), 0);

    QMenu menu;
    f.channel("H1")->buildMenu(menu);
    // Choosing a new sensor for the shown item re-maps that item's gain by name, from row 2 to row
    // 1. The second item's stored row stays 0.
    f.channel("H1")->applyAction(sensorAction(menu, SENSOR_KCR40H));
    EXPECT_EQ(configValueToInt(model.getChannelData(0, "H1", ChannelSettingsItem::Gain)), 1); // "High"
    EXPECT_EQ(configValueToInt(model.getChannelData(1, "H1", ChannelSettingsItem::Gain)), 0); // "Normal"
    EXPECT_EQ(f.channel("H1")->getGain(), "High");
}

TEST(DiagramPanelTest, SelectionHandlerKeepsFlagsAndOrder) {
    DiagramKVR6E panel(nullptr);
    DiagramItem* e1 = panel.getItem("E1");
    DiagramItem* net = panel.getItem("NET");
    SelectionHandler handler;
    // The selection keeps the order of toggling. Toggling an item again removes it and clears its
    // flag. setSelection(nullptr) clears every flag, and setSelection(e1) leaves e1 as the only
    // selection.
    handler.toggleSelection(net);
    handler.toggleSelection(e1);
    EXPECT_EQ(handler.getIdSelection(), QStringList({"NET", "E1"}));
    handler.toggleSelection(net);
    EXPECT_FALSE(net->selected);
    EXPECT_EQ(handler.getIdSelection(), QStringList({"E1"}));
    handler.toggleSelection(net);
    handler.setSelection(nullptr);
    EXPECT_FALSE(net->selected);
    EXPECT_FALSE(e1->selected);
    EXPECT_TRUE(handler.getIdSelection().isEmpty());
    handler.setSelection(e1);
    EXPECT_TRUE(e1->selected);
    EXPECT_EQ(handler.getIdSelection(), QStringList({"E1"}));
}

TEST(DiagramPanelTest, NetworkPortShowsTheModeOfTheConfiguration) {
    const struct {
        int mode;
        const char* text;
    } cases[] = {{0, "Off"}, {1, "Auto (DHCP)"}, {2, "Static"}, {3, "Live Tool"}, {4, "Data Share"}, {5, ""}, {-1, ""}};
    // Modes 0–4 have names. Any other value, including 5 and −1, gives an empty string.
    for (const auto& c : cases)
        EXPECT_EQ(DiagramNetPort::modeText(c.mode), c.text) << c.mode;

    // Outside a receiver scene there is no configuration to read.
    DiagramNetPort loose(10, 10, nullptr, true);
    // With no receiver scene, init resets the mode to 0 and the GNSS item keeps a null model.
    loose.networkMode = 3;
    loose.init();
    EXPECT_EQ(loose.networkMode, 0);
    DiagramGNSS gnss(0, 0, nullptr, false);
    gnss.init();
    EXPECT_EQ(gnss.model, nullptr);
    EXPECT_EQ(gnss.boundingRect(), QRectF(0, 0, 40, 40));

    PanelFixture f(RECEIVER_ZNL6E);
    // In a scene, the port reads mode 4 from the first network setting, and the GNSS item holds
    // the scene's model.
    f.model->setData(f.model->getNetworkIndex(0), 4);
    f.build();
    EXPECT_EQ(dynamic_cast<DiagramNetPort*>(f.scene->getPanel()->getItem("NET"))->networkMode, 4);
    EXPECT_EQ(dynamic_cast<DiagramGNSS*>(f.scene->getPanel()->getItem("GNSS"))->model, f.model.get());
}

TEST(DiagramPanelTest, CompactPanelsListTheirElementsAndPlaceThem) {
    const QStringList fiveChannels{"E1", "E2", "H1", "H2", "H3", "NET", "GNSS"};
    const struct {
        std::function<DiagramReceiverPanel*()> make;
        ReceiverTypes type;
        QStringList ids;
        bool selectable;
        qreal portTop;
        qreal titleTop;
    } cases[] = {
        {[] { return new DiagramKVR4M(nullptr); }, RECEIVER_KVR4M, fiveChannels, true, 134, 85},
        {[] { return new DiagramKVR4N(nullptr); }, RECEIVER_KVR4N, fiveChannels, false, 134, 85},
        {[] { return new DiagramKVR1M(nullptr); }, RECEIVER_KVR1M, {"E1", "E2", "NET", "GNSS"}, true, 150, 100},
        {[] { return new DiagramZNL4M(nullptr); }, RECEIVER_ZNL4M, fiveChannels, true, 134, 85},
    };
    // Every compact panel is 550×350 with its GNSS at (470, 270). The KVR1M has only two channels,
    // and its port and title sit lower. The KVR4N's port and GNSS cannot be selected.
    for (const auto& c : cases) {
        std::unique_ptr<DiagramReceiverPanel> panel(c.make());
        SCOPED_TRACE(int(c.type));
        EXPECT_EQ(panel->getReceiverType(), c.type);
        EXPECT_EQ(panel->boundingRect(), QRectF(0, 0, 550, 350));
        EXPECT_EQ(idsOf(*panel), c.ids);
        EXPECT_EQ(onPanel(*panel, "NET"), QRectF(350, c.portTop, 80, 80));
        EXPECT_EQ(onPanel(*panel, "GNSS"), QRectF(470, 270, 40, 40));
        // Only E2's position is checked, because its size is taken from itself.
        EXPECT_EQ(onPanel(*panel, "E2"), QRectF(240, 26, onPanel(*panel, "E2").width(), onPanel(*panel, "E2").height()));
        if (c.ids.contains("H3")) {
            EXPECT_EQ(onPanel(*panel, "H3").topLeft(), QPointF(350, 240));
        }
        EXPECT_EQ(panel->getItem("NET")->selectable, c.selectable);
        EXPECT_EQ(panel->getItem("GNSS")->selectable, c.selectable);
        for (const char* tag : {"E1", "E2"})
            EXPECT_TRUE(panel->getItem(tag)->selectable) << tag;

        EXPECT_EQ(panel->getLogo()->pos(), QPointF(252, 115));
        EXPECT_EQ(panel->getTitle()->pos(), QPointF(355, c.titleTop));
        EXPECT_EQ(panel->getTitle()->font().pixelSize(), 32);
        EXPECT_EQ(panel->getTitle()->font().weight(), QFont::Bold);
        int screens = 0;
        QStringList discs;
        for (QGraphicsItem* child : panel->childItems()) {
            if (auto* screen = dynamic_cast<DiagramScreen*>(child)) {
                ++screens;
                EXPECT_EQ(panel->mapRectFromItem(screen, screen->boundingRect()), QRectF(140, 136, 100, 80));
            }
            if (auto* disc = dynamic_cast<QGraphicsEllipseItem*>(child))
                discs << QStringLiteral("%1 %2").arg(disc->rect().x()).arg(disc->brush().color().name());
            if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(child); text && text->text() == "Broadband Receiver") {
                EXPECT_EQ(text->pos(), QPointF(367, c.titleTop + 35));
                EXPECT_EQ(text->font().pixelSize(), 10);
            }
        }
        EXPECT_EQ(screens, 1);
        EXPECT_EQ(discs, QStringList({"390 #ffff00", "475 #808080"}));
        EXPECT_EQ(textsOf(panel.get()), QStringList({"N+", "S-", "E+", "W-", "Broadband Receiver"}));
    }
}

// The port's text follows hover: white over the dark gray, black over the hover tint; a port
// that cannot be selected shows no text and ignores hover.
TEST(DiagramPanelTest, NetworkPortTextFollowsHoverOnlyWhenSelectable) {
    // For these two types, only the KVR4M's port can be selected.
    for (int type : {RECEIVER_KVR4M, RECEIVER_KVR4N}) {
        SCOPED_TRACE(type);
        PanelFixture f(type);
        f.model->setData(f.model->getNetworkIndex(0), 2);
        f.build();
        DiagramItem* port = f.scene->getPanel()->getItem("NET");
        const QPointF centre = port->mapToScene(port->boundingRect().center());
        const bool selectable = type == RECEIVER_KVR4M;

        // With no hover, a selectable port shows light text and no dark pixels within 30 pixels of
        // its centre. A port that cannot be selected shows no light.
        Tones plain = tonesAround(renderPanelArea(*f.scene), centre, 30);
        EXPECT_EQ(plain.light > 0, selectable);
        EXPECT_EQ(plain.dark, 0);

        QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
        // sendEvent delivers the hover straight to the port, which marks itself hovered only if it
        // can be selected.
        f.scene->sendEvent(port, &enter);
        EXPECT_EQ(port->hovered, selectable);
        Tones hovered = tonesAround(renderPanelArea(*f.scene), centre, 30);
        EXPECT_EQ(hovered.light, 0);
        EXPECT_EQ(hovered.dark > 0, selectable);

        QGraphicsSceneHoverEvent leave(QEvent::GraphicsSceneHoverLeave);
        f.scene->sendEvent(port, &leave);
        EXPECT_FALSE(port->hovered);
        Tones left = tonesAround(renderPanelArea(*f.scene), centre, 30);
        // After the hover ends, the light count returns to exactly its value before the hover.
        EXPECT_EQ(left.light, plain.light);
        EXPECT_EQ(left.dark, 0);
    }
}
