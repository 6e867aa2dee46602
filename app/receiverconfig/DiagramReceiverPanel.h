#pragma once

#include "vtlib/base/ReceiverTypes.h"

#include <QColor>
#include <QGraphicsItem>
#include <QList>
#include <QRectF>
#include <QString>

class DiagramItem;
class QGraphicsSvgItem;
class QGraphicsTextItem;

// The drawing of a receiver's front panel: the case, the logo, the model name and the
// selectable elements (channels, network port, GNSS block), which are child items. A layout
// subclass sets the panel rectangle and places everything; the panel sits at (0, 0) of its scene.
class DiagramReceiverPanel : public QGraphicsItem {
public:
    enum ChannelTagPosition : int { TagAbove = 0, TagBelow = 1 };

    DiagramReceiverPanel(ReceiverTypes type, QGraphicsItem* parent);
    ~DiagramReceiverPanel() override;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    virtual void initPanel() = 0;

    // Every element re-reads the configuration; the title shows the receiver's name.
    void initItems();
    // The scene has just stored the index: re-read every element for that recording.
    void setScheduledItemIdx(int index);
    // The first element with that id, or null.
    DiagramItem* getItem(const QString& id) const;
    // An electric ("E…") or magnetic ("H…") connector with its tag label; other tags add nothing.
    void addChannel(const QString& tag, double x, double y, ChannelTagPosition position, bool mirrored);
    void addCardinalDirections(int x, int y, bool reversed);

    const QList<DiagramItem*>& getItems() const { return itemList; }
    ReceiverTypes getReceiverType() const { return receiverType; }
    QGraphicsSvgItem* getLogo() const { return logo; }
    QGraphicsTextItem* getTitle() const { return title; }

protected:
    // Helpers of the layouts: a filled disc in panel coordinates; the logo and title places
    // with the title in "century gothic" bold; a subtitle text at a place.
    void addDisc(const QRectF& rect, const QColor& colour);
    void placeLabels(const QPointF& logoAt, int titlePixelSize, const QPointF& titleAt);
    void addSubtitle(const QString& text, int pixelSize, const QPointF& at);
    // The four-channel and one-channel cases (550 x 350) share their fittings: E1, E2 and,
    // with `magnetic`, H1 to H3; the port at (175, portY); the GNSS block; the discs and the
    // screen; logo, title at (355, titleY) and "Broadband Receiver" 35 units below it.
    void addCompactElements(bool magnetic, int portY, bool selectable);
    void addCompactFittings();
    void addCompactLabels(int titleY);

    QRectF panelRect;
    ReceiverTypes receiverType;
    QList<DiagramItem*> itemList;
    QGraphicsSvgItem* logo = nullptr;
    QGraphicsTextItem* title = nullptr;
};
