#include "plots/VtPlot.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

// ---------------------------------------------------------------------------------------------
// Tool bar

void VtPlot::addWidgetToToolbar(QWidget* widget, bool addSeparator) {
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
    legendCombo->setCurrentIndex(TopRight);
    connect(legendCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, &VtPlot::setLegendPosition);
    addWidgetToToolbar(legendLabel, separatorBefore);
    addWidgetToToolbar(legendCombo, false);
}

// The tool bar's items that the plot's width cannot hold go to a second row below it, from a
// separator on where one allows, so that no control hides behind the tool bar's extension button.
void VtPlot::flowToolbar(int width) {
    if (!toolbar)
        return;
    if (!toolbarRow2) {
        toolbarRow2 = new QToolBar(this);
        toolbarRow2->setObjectName(QStringLiteral("toolbarRow2"));
        toolbarRow2->hide();
        layout->insertWidget(layout->indexOf(toolbar) + 1, toolbarRow2);
    }
    if (wrapSeparator) {
        wrapSeparator->setVisible(true);
        wrapSeparator = nullptr;
    }
    const QList<QAction*> first = toolbar->actions();
    const QList<QAction*> all = first + toolbarRow2->actions();
    const int spacing = std::max(0, toolbar->layout()->spacing());
    const int margin = toolbar->style()->pixelMetric(QStyle::PM_ToolBarItemMargin, nullptr, toolbar) +
                       toolbar->style()->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, toolbar);
    const int room = width - 2 * margin - toolbar->contentsMargins().left() - toolbar->contentsMargins().right();
    int used = 0, split = all.size(), lastSeparator = -1, lastFitting = -1;
    for (int i = 0; i < all.size(); ++i) {
        QAction* a = all[i];
        QWidget* w = toolbar->widgetForAction(a);
        if (!w)
            w = toolbarRow2->widgetForAction(a);
        const int needed = a->isVisible() && w ? w->sizeHint().width() + spacing : 0;
        if (used + needed - spacing > room) {
            split = lastSeparator > 0 ? lastSeparator : std::max(1, lastFitting + 1);
            break;
        }
        used += needed;
        lastFitting = i;
        if (a->isSeparator())
            lastSeparator = i;
    }
    if (split < first.size()) {
        QAction* before = toolbarRow2->actions().value(0, nullptr);
        for (int i = split; i < first.size(); ++i) {
            toolbar->removeAction(first[i]);
            toolbarRow2->insertAction(before, first[i]);
        }
    } else {
        for (int i = first.size(); i < split; ++i) {
            toolbarRow2->removeAction(all[i]);
            toolbar->addAction(all[i]);
        }
    }
    // A separator that starts the second row separates nothing.
    if (split < all.size() && all[split]->isSeparator()) {
        wrapSeparator = all[split];
        wrapSeparator->setVisible(false);
    }
    toolbarRow2->setVisible(split < all.size());
}
