#pragma once

// What a plot's tool bar hides from the user.
#include "plots/VtPlot.h"

#include <QAction>
#include <QLabel>
#include <QStringList>
#include <QToolBar>

namespace userpaths {

// The plot's tool bar controls a user cannot see: those with text or a choice that are not on show.
inline QStringList hiddenControls(VtPlot* plot) {
    QStringList hidden;
    for (QToolBar* bar : plot->findChildren<QToolBar*>())
        for (QAction* action : bar->actions()) {
            if (!action->isVisible() || action->isSeparator())
                continue;
            QWidget* w = bar->widgetForAction(action);
            if (!w || !w->isVisible() || !bar->rect().contains(w->geometry()))
                hidden << (qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->text() : action->text());
        }
    return hidden;
}

// The labels of the wanted controls that no row of the plot's tool bar shows.
inline QStringList missingControls(VtPlot* plot, const QStringList& wanted) {
    QStringList shown;
    for (QToolBar* bar : plot->findChildren<QToolBar*>())
        for (QAction* action : bar->actions())
            if (auto* label = qobject_cast<QLabel*>(bar->widgetForAction(action)))
                if (action->isVisible() && label->isVisible())
                    shown << label->text().trimmed();
    QStringList missing;
    for (const QString& w : wanted)
        if (!shown.contains(w))
            missing << w;
    return missing;
}

} // namespace userpaths
