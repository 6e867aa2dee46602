/*
 * Adds controls to the plot's tool bar and, when wrapping is on, spreads the tool bar's actions
 * over extra rows to fit the plot's width. A layout request from the first row or from an added
 * row calls flowToolbar with the current width. flowToolbar gathers the actions of every row in
 * their order, works out where the rows break, and moves actions only when those breaks have
 * changed. It then shows just the rows that hold actions and hides any separator that would start
 * a row. wrapSeparators carries those hidden separators into the next pass, where they are
 * measured as if shown.
 */
#include "plots/VtPlot.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

// ---------------------------------------------------------------------------------------------
// Tool bar

void VtPlot::addWidgetToToolbar(QWidget* widget, bool addSeparator) {
    // A plot built without a tool bar ignores the call, so callers can add controls without
    // checking for one.
    if (!toolbar)
        return;
    if (addSeparator)
        toolbar->addSeparator();
    toolbar->addWidget(widget);
}

void VtPlot::addActionToToolbar(QAction* action, bool addSeparator) {
    if (!toolbar)
        return;
    if (addSeparator)
        toolbar->addSeparator();
    toolbar->addAction(action);
}

void VtPlot::addLegendPositionCombo(bool separatorBefore) {
    auto* legendLabel = new QLabel(tr("Legend:"), this);
    auto* legendCombo = new QComboBox(this);
    legendCombo->addItems({QStringLiteral("None"), QStringLiteral("Top Left"), QStringLiteral("Top Right"),
                           QStringLiteral("Bottom Left"), QStringLiteral("Bottom Right")});
    // The entries follow LegendPositionType, so index TopRight is "Top Right". The index is set
    // before the connect, so this initial choice does not call setLegendPosition.
    legendCombo->setCurrentIndex(TopRight);
    connect(legendCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, &VtPlot::setLegendPosition);
    addWidgetToToolbar(legendLabel, separatorBefore);
    addWidgetToToolbar(legendCombo, false);
}

bool VtPlot::eventFilter(QObject* watched, QEvent* event) {
    // Added rows install this filter when they are created. Any layout request from a row reflows
    // all of them at the widget's current width.
    if (event->type() == QEvent::LayoutRequest && toolbar &&
        (watched == toolbar || toolbarRows.contains(qobject_cast<QToolBar*>(watched))))
        flowToolbar(width());
    return QWidget::eventFilter(watched, event);
}

// The tool bar's items that the plot's width cannot hold go to further rows below it, each row
// broken at a separator where one allows, so that no control hides behind the tool bar's
// extension button.
void VtPlot::flowToolbar(int width) {
    // Without wrapping, items that do not fit stay behind the tool bar's own extension button.
    if (!toolbar || !toolbarWraps)
        return;
    // The separators hidden at the start of a row count as shown while the rows are worked out.
    const QList<QAction*> hiddenBefore = wrapSeparators;
    // The rows are the first tool bar followed by the added rows in layout order. Joining their
    // actions recovers the single ordered list, however a previous pass split it.
    QList<QToolBar*> rows{toolbar};
    rows += toolbarRows;
    QList<QAction*> all;
    for (QToolBar* row : qAsConst(rows))
        all += row->actions();
    // An action's widget belongs to whichever row holds the action at the moment.
    const auto widgetOf = [&rows](QAction* a) -> QWidget* {
        for (QToolBar* row : qAsConst(rows))
            if (QWidget* w = row->widgetForAction(a))
                return w;
        return nullptr;
    };
    // A negative layout spacing is counted as zero.
    const int spacing = std::max(0, toolbar->layout()->spacing());
    const int margin = toolbar->style()->pixelMetric(QStyle::PM_ToolBarItemMargin, nullptr, toolbar) +
                       toolbar->style()->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, toolbar);
    // The width the items may use. For example, a width of 800 with margin 3 and contents margins
    // of 1 on each side gives 800 - 6 - 2 = 792.
    const int room = width - 2 * margin - toolbar->contentsMargins().left() - toolbar->contentsMargins().right();

    // The first action of each row.
    QList<int> starts;
    // Each row is filled greedily, starting from its first action. The first action is always
    // taken (i > start), so an item wider than the room still gets a row and the loop advances.
    // When the next item overflows, the row ends at its last separator if there is one. Example:
    // room 300, spacing 6, widths 100, separator 10, 150, then 80. Used reaches 278, and 278 + 86
    // - 6 = 358 > 300. The separator is at index 1 > 0, so the next row starts at the separator.
    for (int start = 0; start < all.size();) {
        starts << start;
        int used = 0, lastSeparator = -1, end = all.size();
        for (int i = start; i < all.size(); ++i) {
            QWidget* w = widgetOf(all[i]);
            if (w)
                w->ensurePolished();
            const bool shown = all[i]->isVisible() || hiddenBefore.contains(all[i]);
            // Hidden actions and actions without a widget take no width. Every shown item adds its
            // width plus one spacing.
            const int needed = shown && w ? w->sizeHint().width() + spacing : 0;
            // The last item of a row has no spacing after it, so one spacing is taken back before
            // comparing with the room.
            if (i > start && used + needed - spacing > room) {
                end = lastSeparator > start ? lastSeparator : i;
                break;
            }
            used += needed;
            if (all[i]->isSeparator())
                lastSeparator = i;
        }
        start = end;
    }
    // The end marker lets row r be read as all[starts[r] .. starts[r + 1]).
    starts << all.size();

    // The layout is unchanged when each row already holds exactly its slice and any surplus rows
    // are empty. In that case nothing is moved, so no new layout request starts another pass.
    bool same = starts.size() - 1 <= rows.size();
    for (int r = 0; same && r + 1 < starts.size(); ++r)
        same = rows[r]->actions() == all.mid(starts[r], starts[r + 1] - starts[r]);
    for (int r = starts.size() - 1; same && r < rows.size(); ++r)
        same = rows[r]->actions().isEmpty();
    if (!same) {
        for (int r = rows.size() - 1; r >= 0; --r) {
            const QList<QAction*> actions = rows[r]->actions();
            // Actions are removed from the last row backwards. The first row keeps its leading
            // actions, up to the first break.
            for (int i = actions.size() - 1; i >= 0 && (r > 0 || i >= starts.value(1, all.size())); --i)
                rows[r]->removeAction(actions[i]);
        }
        // The first row keeps its start; at a greater width it takes back what the next rows held.
        const int kept = toolbar->actions().size();
        toolbar->addActions(all.mid(kept, starts.value(1, all.size()) - kept));
        // Row r is stored as toolbarRows[r - 1]. A missing row is created, placed in the layout
        // just below the previous one, and given this event filter.
        for (int r = 1; r + 1 < starts.size(); ++r) {
            if (r > toolbarRows.size()) {
                auto* row = new QToolBar(this);
                row->setObjectName(QStringLiteral("toolbarRow%1").arg(r + 1));
                row->installEventFilter(this);
                layout->insertWidget(layout->indexOf(toolbar) + r, row);
                toolbarRows << row;
            }
            toolbarRows[r - 1]->addActions(all.mid(starts[r], starts[r + 1] - starts[r]));
        }
    }
    // An added row is shown only while a break exists for it. Rows are never deleted, only hidden,
    // and visibility is set only when it changes.
    for (int r = 0; r < toolbarRows.size(); ++r)
        if (toolbarRows[r]->isVisibleTo(this) != (r + 2 < starts.size()))
            toolbarRows[r]->setVisible(r + 2 < starts.size());
    // A separator that starts a row separates nothing. Only changes are made: each one lays the
    // rows out again.
    wrapSeparators.clear();
    for (int r = 1; r + 1 < starts.size(); ++r)
        if (all[starts[r]]->isSeparator())
            wrapSeparators << all[starts[r]];
    // Separators hidden in the last pass that no longer start a row are shown again.
    for (QAction* separator : hiddenBefore)
        if (!wrapSeparators.contains(separator))
            separator->setVisible(true);
    for (QAction* separator : qAsConst(wrapSeparators))
        if (separator->isVisible())
            separator->setVisible(false);
}
