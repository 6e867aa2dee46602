/*
 * Draws a receiver's front panel and supplies the building helpers that its layout subclasses call
 * from their constructors. Each helper creates a child item of the panel. Connectors made by
 * addChannel, and the network port and GNSS block made by addCompactElements, go into itemList;
 * getItem searches that list by id and initItems walks it to re-read the configuration. Discs,
 * texts, screens and direction labels are plain children outside that list. The constructor
 * creates the logo and title first, so the later placeLabels and initItems calls can rely on both.
 * paint draws only the case, and also the connector plate and screws for every type except
 * RECEIVER_KVR4E.
 */
#include "receiverconfig/DiagramReceiverPanel.h"

#include "receiverconfig/DiagramElectricChannel.h"
#include "receiverconfig/DiagramGNSS.h"
#include "receiverconfig/DiagramMagneticChannel.h"
#include "receiverconfig/DiagramNetPort.h"
#include "receiverconfig/DiagramScreen.h"

#include <QFont>
#include <QGraphicsEllipseItem>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsSvgItem>
#include <QGraphicsTextItem>
#include <QPainter>
#include <QPainterPath>

namespace {
// Target width of the logo in panel units; the constructor scales the SVG to it.
constexpr qreal LOGO_WIDTH = 90;

// The font is taken by value, so a label's own font keeps its other attributes while family, pixel
// size and weight are replaced; without an argument a default QFont is used.
QFont centuryGothic(int pixelSize, int weight, QFont font = QFont()) {
    font.setFamily(QStringLiteral("century gothic"));
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}
} // namespace

DiagramReceiverPanel::DiagramReceiverPanel(ReceiverTypes type, QGraphicsItem* parent)
    : QGraphicsItem(parent), receiverType(type) {
    logo = new QGraphicsSvgItem(QStringLiteral(":/img/vgl_logo3.svg"), this);
    // The layouts leave room for a logo about 90 units wide beside the title.
    const qreal artWidth = logo->boundingRect().width();
    // Art of zero width keeps scale 1 instead of dividing by zero; art 180 units wide gets 90 /
    // 180 = 0.5.
    logo->setScale(artWidth > 0 ? LOGO_WIDTH / artWidth : 1.0);
    title = new QGraphicsTextItem(this);
    // A screen placed after the title must not hide it.
    title->setZValue(1);
}

DiagramReceiverPanel::~DiagramReceiverPanel() = default;

QRectF DiagramReceiverPanel::boundingRect() const {
    return panelRect;
}

// h ties the plate and the lower screw to the case height: with a 350-high case the plate spans y
// 115 to 235 and the lower screw starts at y 270.
void DiagramReceiverPanel::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const qreal h = panelRect.height();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(QBrush(Qt::black), 5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(QColor(160, 160, 164));
    painter->drawRoundedRect(panelRect, 50, 50);
    if (receiverType == RECEIVER_KVR4E)
        return;
    // The connector plate and screws on the left side of the case.
    painter->setPen(QPen(QBrush(Qt::black), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(QColor(192, 192, 192));
    // One path holds the plate, its slot and its round hole; under the path's default odd-even
    // fill the slot and hole are left unfilled, so the case colour shows through them.
    QPainterPath plate;
    plate.addRoundedRect(QRectF(25, h / 2 - 60, 60, 120), 15, 15);
    plate.addRoundedRect(QRectF(35, h / 2 - 30, 5, 60), 2, 2);
    plate.addEllipse(QRectF(60, h / 2 - 6, 12, 12));
    painter->drawPath(plate);
    QPainterPath screws;
    screws.addEllipse(QRectF(30, 30, 50, 50));
    screws.addEllipse(QRectF(30, h - 80, 50, 50));
    painter->drawPath(screws);
}

void DiagramReceiverPanel::initItems() {
    // Elements refresh before the title; a type at or past RECEIVER_TYPE_COUNT gives an empty
    // title rather than indexing receiverArray.
    for (DiagramItem* item : itemList)
        item->init();
    const QString name = receiverType < RECEIVER_TYPE_COUNT
                             ? QString::fromLatin1(receiverArray[receiverType].commercialName)
                             : QString();
    title->setHtml(QStringLiteral("<html><head/><body><p>%1</p></body></html>").arg(name));
}

// The argument goes unused; the work is the re-read in initItems, which is why the scene stores
// its index before calling this.
void DiagramReceiverPanel::setScheduledItemIdx(int) {
    initItems();
}

DiagramItem* DiagramReceiverPanel::getItem(const QString& id) const {
    for (DiagramItem* item : itemList)
        if (item->id == id)
            return item;
    return nullptr;
}

// Only the first character picks the kind, so "E10" also makes an electric connector; mirrored
// reaches only electric connectors.
void DiagramReceiverPanel::addChannel(const QString& tag, double x, double y, ChannelTagPosition position,
                                      bool mirrored) {
    DiagramReceiverChannel* channel = nullptr;
    if (tag.startsWith('E'))
        channel = new DiagramElectricChannel(tag, x, y, mirrored, this);
    else if (tag.startsWith('H'))
        channel = new DiagramMagneticChannel(tag, x, y, this);
    else
        return;
    itemList.append(channel);

    auto* label = new QGraphicsSimpleTextItem(tag, channel);
    label->setFont(centuryGothic(15, QFont::Bold, label->font()));
    // The label is a child of the connector, so it moves and scales with it; it is centred
    // horizontally on the connector's bounds, 20 units above its top for TagAbove or flush under
    // its bottom for TagBelow.
    const QRectF b = channel->boundingRect();
    const qreal top = position == TagBelow ? b.y() + b.height() : b.y() - 20;
    label->setPos(b.x() + b.width() / 2 - label->boundingRect().width() / 2, top);
}

void DiagramReceiverPanel::addCardinalDirections(int x, int y, bool reversed) {
    auto place = [this, y](const char* text, int at) {
        auto* item = new QGraphicsSimpleTextItem(QString::fromLatin1(text), this);
        item->setFont(centuryGothic(20, QFont::Bold));
        item->setPos(at, y);
    };
    // Truncation toward zero keeps the spacing of the printed labels.
    const int x1 = static_cast<int>(x + (reversed ? 51.5 : 54.5));
    const int x2 = static_cast<int>(x1 + (reversed ? 64.5 : 67.5));
    const int x3 = static_cast<int>(x2 + (reversed ? 54.5 : 49.5));
    place(reversed ? "S-" : "N+", x);
    place(reversed ? "N+" : "S-", x1);
    place(reversed ? "W-" : "E+", x2);
    place(reversed ? "E+" : "W-", x3);
}

void DiagramReceiverPanel::addDisc(const QRectF& rect, const QColor& colour) {
    auto* disc = new QGraphicsEllipseItem(rect, this);
    disc->setBrush(colour);
}

// The title keeps its other font attributes; its text is set later by initItems.
void DiagramReceiverPanel::placeLabels(const QPointF& logoAt, int titlePixelSize, const QPointF& titleAt) {
    logo->setPos(logoAt);
    title->setFont(centuryGothic(titlePixelSize, QFont::Bold, title->font()));
    title->setPos(titleAt);
}

void DiagramReceiverPanel::addSubtitle(const QString& text, int pixelSize, const QPointF& at) {
    auto* subtitle = new QGraphicsSimpleTextItem(text, this);
    subtitle->setFont(centuryGothic(pixelSize, QFont::Normal));
    subtitle->setPos(at);
}

// The order of calls here is the order in itemList, so it is the order in which getItem searches
// and initItems refreshes; selectable reaches only the port and the GNSS block.
void DiagramReceiverPanel::addCompactElements(bool magnetic, int portY, bool selectable) {
    addChannel("E1", 60, 13, TagAbove, false);
    addChannel("E2", 120, 13, TagAbove, false);
    if (magnetic) {
        addChannel("H1", 55, 120, TagAbove, false);
        addChannel("H2", 115, 120, TagAbove, false);
        addChannel("H3", 175, 120, TagAbove, false);
    }
    itemList.append(new DiagramNetPort(175, portY, this, selectable));
    itemList.append(new DiagramGNSS(235, 135, this, selectable));
    addCardinalDirections(142, 88, false);
}

// The screen and discs are plain children, outside itemList, so selection and initItems never
// touch them.
void DiagramReceiverPanel::addCompactFittings() {
    addDisc(QRectF(390, 40, 25, 25), Qt::yellow);
    addDisc(QRectF(475, 35, 35, 35), QColor(128, 128, 128));
    new DiagramScreen(70, 68, this);
}

// The subtitle starts 12 units right of the title's left edge.
void DiagramReceiverPanel::addCompactLabels(int titleY) {
    placeLabels(QPointF(252, 115), 32, QPointF(355, titleY));
    addSubtitle(QStringLiteral("Broadband Receiver"), 10, QPointF(367, titleY + 35));
}
