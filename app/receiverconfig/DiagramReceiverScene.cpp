/*
 * Builds the panel for the configuration's receiver type and keeps it in step with the model. Each
 * parameterless dataChanged makes the panel's elements re-read, while refreshReceiverPanel deletes
 * the scene's items and builds a new panel for a possibly different type. Mouse presses and
 * context menus pick elements through the SelectionHandler and emit their ids. The wheel and
 * double click change only the panel's transform, after which the scene rect is refitted to the
 * items. The recording index is kept here so that a rebuilt panel starts on the same recording;
 * most operations return early while no panel exists.
 */
#include "receiverconfig/DiagramReceiverScene.h"

#include "receiverconfig/ConfigMetaTypes.h"
#include "receiverconfig/ConfigTreeModel.h"
#include "receiverconfig/DiagramItem.h"
#include "receiverconfig/DiagramKVR1M.h"
#include "receiverconfig/DiagramKVR4M.h"
#include "receiverconfig/DiagramKVR4N.h"
#include "receiverconfig/DiagramKVR6E.h"
#include "receiverconfig/DiagramReceiverPanel.h"
#include "receiverconfig/DiagramZNL4M.h"
#include "receiverconfig/DiagramZNL6E.h"
#include "receiverconfig/DiagramZT40.h"
#include "receiverconfig/ReceiverPanelItem.h"

#include <QDebug>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QGraphicsView>

#include <functional>
#include <map>

namespace {
// Each notch multiplies or divides the scale by 1.1; zooming out stops at MIN_SCALE.
constexpr double ZOOM_STEP = 1.1;
constexpr double MIN_SCALE = 0.5;
} // namespace

DiagramReceiverScene::DiagramReceiverScene(ConfigTreeModel* configModel, QObject* parent)
    : QGraphicsScene(parent), model(configModel) {
    // A null model or an unreadable or unknown type leaves panel null; this is only logged, and
    // with a null model nothing is connected.
    const int type = receiverType();
    panel = createPanel(type);
    if (panel) {
        addItem(panel);
        panel->initItems();
    } else {
        qWarning() << "Unsupported receiver type" << type;
    }
    // qOverload<> selects the model's parameterless dataChanged signal; each emission re-runs
    // initItems through updateFromModel.
    if (model)
        connect(model, qOverload<>(&ConfigTreeModel::dataChanged), this, &DiagramReceiverScene::updateFromModel);
}

DiagramReceiverScene::~DiagramReceiverScene() {
    // The selection writes its elements' flags: empty it while they still exist.
    selection.clearSelection();
}

DiagramReceiverPanel* DiagramReceiverScene::createPanel(int type) {
    // The table is built on the first call. Each entry returns a new parentless panel that the
    // caller owns until addItem gives it to the scene; types not in the table, such as -1, give
    // null.
    static const std::map<int, std::function<DiagramReceiverPanel*()>> layouts = {
        {RECEIVER_KVR4M, [] { return new DiagramKVR4M(nullptr); }},
        {RECEIVER_KVR4N, [] { return new DiagramKVR4N(nullptr); }},
        {RECEIVER_KVR1M, [] { return new DiagramKVR1M(nullptr); }},
        {RECEIVER_KVR6E, [] { return new DiagramKVR6E(nullptr); }},
        {RECEIVER_ZNL6E, [] { return new DiagramZNL6E(nullptr); }},
        {RECEIVER_ZNL4M, [] { return new DiagramZNL4M(nullptr); }},
        {RECEIVER_ZT40, [] { return new DiagramZT40(nullptr); }},
    };
    const auto found = layouts.find(type);
    return found == layouts.end() ? nullptr : found->second();
}

// -1 stands for no model or a receiver-type value that configValueToInt could not convert.
int DiagramReceiverScene::receiverType() const {
    if (!model)
        return -1;
    bool ok = false;
    const int type = configValueToInt(model->data(model->getReceiverIndex(ReceiverPanelItem::ReceiverType)), &ok);
    return ok ? type : -1;
}

void DiagramReceiverScene::setScheduledItemIdx(int index) {
    // Stored even without a panel, so that refreshReceiverPanel applies it to a later panel.
    scheduledItemIdx = index;
    if (!panel)
        return;
    panel->setScheduledItemIdx(index);
    update();
}

void DiagramReceiverScene::setSelection(const QString& id) {
    if (!panel)
        return;
    selection.setSelection(panel->getItem(id));
    update();
}

void DiagramReceiverScene::refreshReceiverPanel() {
    // Cleared before clear() deletes the old elements that the selection refers to; clear() also
    // deletes every other item, and the new panel starts unscaled.
    selection.clearSelection();
    clear();
    panel = createPanel(receiverType());
    if (!panel)
        return;
    addItem(panel);
    panel->initItems();
    panel->setScheduledItemIdx(scheduledItemIdx);
    panel->setTransform(QTransform());
    setSceneRect(itemsBoundingRect());
    update();
}

// Drops any zoom and shrinks or grows the scene rect back to the unscaled items.
void DiagramReceiverScene::resetScale() {
    if (!panel)
        return;
    panel->setTransform(QTransform());
    setSceneRect(itemsBoundingRect());
}

// The step is combined with the current transform, so steps multiply: two zoom-in steps give 1.1 ×
// 1.1 = 1.21. Translating to centre, scaling and translating back keeps centre fixed under the
// step.
void DiagramReceiverScene::scale(double factor, QPointF centre) {
    if (!panel)
        return;
    QTransform step;
    step.translate(centre.x(), centre.y());
    step.scale(factor, factor);
    step.translate(-centre.x(), -centre.y());
    panel->setTransform(step, true);
    setSceneRect(itemsBoundingRect());
}

// fit is the scale at which the panel fills the viewport width. With a viewport 825 wide and a
// panel 550 wide, fit = 1.5; at s = 1.4 a zoom-in returns 1.5 / 1.4 so the scale lands on 1.5. At
// s = 0.52 a zoom-out returns 0.5 / 0.52. A zero delta counts as zooming out.
double DiagramReceiverScene::getWheelScaleFactor(double delta) const {
    if (!panel || views().isEmpty() || panel->boundingRect().width() <= 0)
        return 1.0;
    // m11 serves as the scale because the transforms set in this scene are uniform.
    const double s = panel->transform().m11();
    const QRect viewport = views().first()->viewport()->rect();
    const double fit = (viewport.right() - viewport.left() + 1) / panel->boundingRect().width();
    if (delta > 0)
        return s * ZOOM_STEP > fit ? fit / s : ZOOM_STEP;
    return s / ZOOM_STEP < MIN_SCALE ? MIN_SCALE / s : 1.0 / ZOOM_STEP;
}

void DiagramReceiverScene::updateFromModel() {
    if (!panel)
        return;
    panel->initItems();
    update();
}

void DiagramReceiverScene::wheelEvent(QGraphicsSceneWheelEvent* event) {
    // Without a view there is no width to fit: nothing to zoom.
    if (panel && !views().isEmpty())
        scale(getWheelScaleFactor(event->delta()), event->scenePos());
    QGraphicsScene::wheelEvent(event);
}

void DiagramReceiverScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
    resetScale();
    QGraphicsScene::mouseDoubleClickEvent(event);
}

// The base handler runs first so that mouseGrabberItem is the item that took the press. A right
// press stops here and leaves selection to contextMenuEvent. A press on empty space, on a
// non-DiagramItem or on an unselectable element reports "---" and clears.
void DiagramReceiverScene::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    QGraphicsScene::mousePressEvent(event);
    if (event->button() == Qt::RightButton)
        return;
    auto* grabber = dynamic_cast<DiagramItem*>(mouseGrabberItem());
    if (panel && grabber && grabber->selectable) {
        selection.setSelection(grabber);
        emit itemSelected(grabber->id);
    } else {
        emit itemSelected(QStringLiteral("---"));
        selection.clearSelection();
    }
    update();
}

// A hit on a child of an element, such as a connector's tag label, maps to that element, checking
// one level up. An unselected element is selected and reported before the base handler passes the
// event on to the items. Unlike a left press, this path does not check selectable.
void DiagramReceiverScene::contextMenuEvent(QGraphicsSceneContextMenuEvent* event) {
    QGraphicsItem* top = itemAt(event->scenePos(), QTransform());
    auto* item = dynamic_cast<DiagramItem*>(top);
    if (!item && top)
        item = dynamic_cast<DiagramItem*>(top->parentItem());
    if (!item) {
        emit itemSelected(QStringLiteral("---"));
        return;
    }
    if (!item->selected) {
        selection.setSelection(item);
        emit itemSelected(item->id);
        update();
    }
    QGraphicsScene::contextMenuEvent(event);
}
