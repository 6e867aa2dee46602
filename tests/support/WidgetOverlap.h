#pragma once

// Whether the widgets of a bar or row stand apart: the check of laid-out controls that a user
// saw drawn over each other. Header-only, like WidgetFit.h beside it.
#include <QStringList>
#include <QWidget>

#include <algorithm>

namespace orvtest {

inline QString describe(const QWidget* w) {
    const QRect g = w->geometry();
    return QStringLiteral("%1 '%2' at %3,%4 %5x%6")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
        .arg(g.x())
        .arg(g.y())
        .arg(g.width())
        .arg(g.height());
}

// One line per pair of visible sibling widgets under `root` (itself included) that overlap, per
// visible widget that reaches outside its parent, and per one squeezed below the height it needs,
// so that part of it is cut off. Empty when every control stands whole on its own spot. For bars
// and rows: a scroll area's content may reach outside its viewport on purpose.
inline QStringList overlaps(const QWidget* root) {
    QStringList found;
    QList<const QWidget*> parents{root};
    for (const QWidget* w : root->findChildren<QWidget*>())
        parents.append(w);
    for (const QWidget* parent : parents) {
        if (!parent->isVisible() || parent->window() != root->window())
            continue;
        QList<const QWidget*> shown;
        for (const QObject* child : parent->children())
            if (auto* w = qobject_cast<const QWidget*>(child); w && w->isVisible() && !w->isWindow())
                shown.append(w);
        for (int i = 0; i < shown.size(); ++i) {
            const QRect g = shown[i]->geometry();
            const int least = std::max(shown[i]->minimumSizeHint().height(), shown[i]->minimumHeight());
            if (shown[i]->sizePolicy().verticalPolicy() != QSizePolicy::Ignored && g.height() < least)
                found << describe(shown[i]) + QStringLiteral(" is squeezed below its %1 px").arg(least);
            if (!g.isEmpty() && !parent->rect().contains(g))
                found << describe(shown[i]) + QStringLiteral(" reaches outside ") + describe(parent);
            for (int j = i + 1; j < shown.size(); ++j)
                if (g.intersects(shown[j]->geometry()))
                    found << describe(shown[i]) + QStringLiteral(" overlaps ") + describe(shown[j]);
        }
    }
    return found;
}

} // namespace orvtest
