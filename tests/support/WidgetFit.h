#pragma once

// Whether a window shows its texts whole: the one check the fit tests of pages and dialogs share.
// Header-only, as it needs the widgets every user links.
#include "common/VtComboBox.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>
#include <string>

namespace orvtest {

// The size of a page of the main window (below its menu and tab bars) at the window's first size,
// 1200x700, and on a 1366x768 screen less frame and taskbar, 1340x720.
const QSize PAGE_SIZES[] = {QSize(1200, 600), QSize(1340, 620)};

// The horizontal span of `w` that its window shows: its own width less what its ancestors
// (scroll area viewports, splitter panes, the window) cut off at either side. Only widths count;
// a widget scrolled below the fold can be scrolled to without losing any of its text.
inline int shownWidth(const QWidget* w) {
    const QWidget* window = w->window();
    // A window with a parent window of its own: nothing above it cuts it.
    if (w == window)
        return w->width();
    int left = w->mapTo(window, QPoint(0, 0)).x();
    int right = left + w->width();
    for (const QWidget* a = w->parentWidget(); a; a = a->parentWidget()) {
        const int aLeft = a == window ? 0 : a->mapTo(window, QPoint(0, 0)).x();
        left = std::max(left, aLeft);
        right = std::min(right, aLeft + a->width());
        if (a == window)
            break;
    }
    return std::max(0, right - left);
}

// The width a widget needs to show its whole text, or 0 when its text is not ours to judge:
// empty, wrapping or eliding on purpose.
inline int textWidthNeeded(const QWidget* w) {
    if (auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->wordWrap() || label->text().isEmpty())
            return 0;
        return label->sizeHint().width();
    }
    if (auto* button = qobject_cast<const QAbstractButton*>(w)) {
        if (button->text().isEmpty())
            return 0;
        if (auto* push = qobject_cast<const QPushButton*>(w)) {
            // The style widens short buttons to a standard width; only the text and icon count.
            QString text = push->text();
            text.remove(QLatin1Char('&'));
            const int icon = push->icon().isNull() ? 0 : push->iconSize().width() + 4;
            const QStyle* s = push->style();
            const int frame = 2 * (s->pixelMetric(QStyle::PM_ButtonMargin, nullptr, push) +
                                   s->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, push));
            return std::min(push->sizeHint().width(),
                            push->fontMetrics().horizontalAdvance(text) + icon + frame);
        }
        return button->sizeHint().width();
    }
    if (auto* combo = qobject_cast<const QComboBox*>(w)) {
        if (auto* elided = qobject_cast<const VtComboBox*>(w))
            if (elided->getElideMode() != Qt::ElideNone)
                return 0;
        if (combo->currentText().isEmpty())
            return 0;
        // The style draws the label a pixel in from either side of the edit field, after the icon;
        // the text is whole when its inked pixels fit there. The rest of the combo (frame, arrow)
        // is what the style takes at the combo's present width.
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        option.currentText = combo->currentText();
        option.currentIcon = combo->itemIcon(combo->currentIndex());
        option.iconSize = combo->iconSize();
        const QRect field =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        const QRect ink = combo->fontMetrics().boundingRect(option.currentText);
        const int text = std::max(0, ink.right() + 1) - std::min(0, ink.left()) + 2 +
                         (option.currentIcon.isNull() ? 0 : option.iconSize.width() + 4);
        return combo->width() - field.width() + text;
    }
    return 0;
}

// One line per visible text widget under `root` (itself included) that shows less than its text,
// and per section of a visible header narrower than its title: class, name, text, shown and needed
// width. Empty when everything shows whole.
inline QStringList cutTexts(const QWidget* root) {
    QStringList cut;
    QList<const QWidget*> all{root};
    for (const QWidget* w : root->findChildren<QWidget*>())
        all.append(w);
    for (const QWidget* w : all) {
        if (!w->isVisible() || w->window() != root->window())
            continue;
        const auto name = [&](const QString& text) {
            return QStringLiteral("%1 '%2' \"%3\"")
                .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text);
        };
        if (auto* header = qobject_cast<const QHeaderView*>(w)) {
            if (header->orientation() != Qt::Horizontal || !header->model())
                continue;
            for (int i = 0; i < header->count(); ++i) {
                if (header->isSectionHidden(i) || header->sectionSize(i) == 0)
                    continue;
                const int need = header->sectionSizeHint(i);
                if (header->sectionSize(i) < need)
                    cut << name(header->model()->headerData(i, Qt::Horizontal).toString()) +
                               QStringLiteral(" section %1 of %2 px needs %3")
                                   .arg(i)
                                   .arg(header->sectionSize(i))
                                   .arg(need);
            }
            continue;
        }
        const int need = textWidthNeeded(w);
        const int shown = shownWidth(w);
        if (need > 0 && shown < need) {
            QString text;
            if (auto* label = qobject_cast<const QLabel*>(w))
                text = label->text();
            else if (auto* button = qobject_cast<const QAbstractButton*>(w))
                text = button->text();
            else if (auto* combo = qobject_cast<const QComboBox*>(w))
                text = combo->currentText();
            cut << name(text) + QStringLiteral(" shows %1 of %2 px").arg(shown).arg(need);
        }
    }
    return cut;
}

inline std::string lines(const QStringList& list) {
    return list.join(QLatin1Char('\n')).toStdString();
}

// With ORV_SCREENSHOT_DIR set, saves what the widget shows as <name>-<width>x<height>.png there,
// for a person to look at.
inline void pictureWhenAsked(QWidget* w, const QString& name) {
    const QString folder = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    w->grab().save(QStringLiteral("%1/%2-%3x%4.png").arg(folder, name).arg(w->width()).arg(w->height()));
}

} // namespace orvtest
