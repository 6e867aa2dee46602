#pragma once

#include "receiverconfig/ChannelActionData.h"
#include "receiverconfig/ConfigMetaTypes.h"
#include "receiverconfig/ConfigTreeModel.h"
#include "receiverconfig/ReceiverPanelItem.h"

#include <QAction>
#include <QGraphicsItem>
#include <QGraphicsSimpleTextItem>
#include <QMenu>
#include <QSettings>
#include <QStringList>

#include <memory>

namespace diagramtest {

// A configuration of a receiver type that remembers nothing in the settings.
inline std::unique_ptr<ConfigTreeModel> configurationOf(int receiverType) {
    QSettings().remove("ConfigModel");
    auto model = std::make_unique<ConfigTreeModel>();
    model->saveOnDestroy = false;
    model->setData(model->getReceiverIndex(ReceiverPanelItem::ReceiverType),
                   QVariant::fromValue(static_cast<ReceiverTypes>(receiverType)));
    return model;
}

// The non-empty texts of an item's simple text children, in child order.
inline QStringList textsOf(const QGraphicsItem* item) {
    QStringList texts;
    for (QGraphicsItem* child : item->childItems())
        if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(child))
            if (!text->text().isEmpty())
                texts << text->text();
    return texts;
}

inline QMenu* submenu(QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions())
        if (action->menu() && action->text() == title)
            return action->menu();
    return nullptr;
}

inline QStringList actionTexts(const QMenu* menu) {
    QStringList texts;
    if (menu)
        for (QAction* action : menu->actions())
            texts << action->text();
    return texts;
}

// The action of a menu (or a submenu) whose text is given.
inline QAction* actionNamed(QMenu* menu, const QString& text) {
    if (!menu)
        return nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// The "Sensor Type" action that writes a sensor type.
inline QAction* sensorAction(QMenu& menu, int type) {
    QMenu* types = submenu(menu, "Sensor Type");
    if (!types)
        return nullptr;
    for (QAction* action : types->actions())
        if (action->data().value<ChannelActionData>().second.toInt() == type)
            return action;
    return nullptr;
}

} // namespace diagramtest
