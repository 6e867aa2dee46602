#pragma once
// The action a user reaches by its text (menu item or tool-bar button) among an object's children.
#include <QAction>
#include <QObject>
#include <QString>

namespace orvtest {

inline QAction* actionByText(const QObject* parent, const QString& text) {
    for (QAction* action : parent->findChildren<QAction*>())
        if (action->text() == text)
            return action;
    return nullptr;
}

} // namespace orvtest
