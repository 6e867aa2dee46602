// The timeline's time ticks: date and hour labels with their lines, built for the zoom level shown,
// and the zoom buttons' state that goes with it.
#include "recordings/Timeline.h"

#include "recordings/TimelineLook.h"

#include <QGraphicsItemGroup>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>

using namespace TimelineScale;
using namespace TimelineLook;

// Builds the labels and lines of one tick level on first use, into that level's prebuilt groups.
// Later calls for the same level return at once, and updateTimeTicks only switches the groups'
// visibility. Before the axis group exists nothing is built and the flag stays unset, so a later
// call still builds the level.
void Timeline::ensureTicks(TickLevel level) {
    const int l = static_cast<int>(level);
    if (m_ticksBuilt[l] || !m_axisGroup)
        return;
    m_ticksBuilt[l] = true;
    QGraphicsItemGroup* labels = m_tickLabels[l];
    QGraphicsItemGroup* lines = m_tickLines[l];
    const double height = sceneRect().height();
    const QPen solid = tickPen(Qt::SolidLine);
    const QPen dotted = tickPen(Qt::DotLine);
    const QFont bold = boldLabelFont(m_labelFont);
    auto addLine = [&](double x, const QPen& pen) {
        auto* line = new QGraphicsLineItem(x, 0, x, height, lines);
        line->setPen(pen);
        // The band over the labels hides the line's top: its own piece stands on the band.
        auto* mark = new QGraphicsLineItem(x, 0, x, m_rowHeight, labels);
        mark->setPen(pen);
    };
    auto addLabel = [&](double x, const QString& text) {
        auto* label = new QGraphicsTextItem(labels);
        label->setHtml(labelHtml().arg(text));
        label->setFont(bold);
        // The view scales only the x axis, so labels ignore the transform: their text keeps its
        // size while their position follows the scene.
        label->setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
        label->setPos(x, 0);
    };
    const QDate first = m_axis.start.date();
    for (int i = 0; i < m_axis.days; ++i) {
        // Scene x counts seconds: day 2 starts at LeftMargin + 2 * SecondsPerDay and ends one
        // SecondsPerDay later.
        const double x0 = LeftMargin + i * SecondsPerDay;
        const double x1 = x0 + SecondsPerDay;
        const QDate date = first.addDays(i);
        switch (level) {
        case TickLevel::Days:
            addLabel(x0, date.toString(LEGEND_TIME_FORMAT));
            addLine(x0, solid);
            // These are dotted lines at 6, 12 and 18 hours into the day, in seconds.
            for (double h : {21600.0, 43200.0, 64800.0})
                addLine(x0 + h, dotted);
            // Only the last day also gets a solid line at its end, so the axis is closed on the
            // right.
            if (i == m_axis.days - 1)
                addLine(x1, solid);
            break;
        case TickLevel::Weeks:
            addLine(x0, dotted);
            // Every day gets a dotted line; QDate numbers Sunday 7, so each Sunday also gets a
            // solid line and a label.
            if (date.dayOfWeek() == 7) {
                addLine(x0, solid);
                addLabel(x0, date.toString(LEGEND_TIME_FORMAT));
            }
            break;
        case TickLevel::Months:
            // Months: only the first day of each month gets a label and a solid line.
            if (date.day() == 1) {
                addLabel(x0, date.toString(LEGEND_TIME_FORMAT));
                addLine(x1, solid);
            }
            break;
        case TickLevel::Years:
            // Years: 1 January is labelled with the four-digit year, and 1 July gets an unlabelled
            // line in the track pen.
            if (date.day() == 1 && date.month() == 1) {
                addLabel(x0, date.toString(QStringLiteral("yyyy")));
                addLine(x1, solid);
            } else if (date.day() == 1 && date.month() == 7) {
                addLine(x1, trackPen());
            }
            break;
        }
    }
}

// Builds the hour ticks for one step once and caches them by step. The lines join the axis group,
// while the labels and top marks join the header; both groups sit at z 3.
void Timeline::ensureHourTicks(int step) {
    if (m_hourTicks.contains(step) || !m_axisGroup)
        return;
    auto* group = new QGraphicsItemGroup(m_axisGroup);
    group->setZValue(3);
    m_hourTicks.insert(step, group);
    auto* labels = new QGraphicsItemGroup(m_header);
    labels->setZValue(3);
    m_hourLabels.insert(step, labels);
    const double height = sceneRect().height();
    const QPen dotted = tickPen(Qt::DotLine);
    for (int i = 0; i < m_axis.days; ++i) {
        const double x0 = LeftMargin + i * SecondsPerDay;
        // Hour 0 is left to the day tick. With step 4 the hours are 4, 8, 12, 16 and 20, and all
        // are labelled, but 12 gets no new line.
        for (int hour = step; hour < 24; hour += step) {
            const double x = x0 + hour * 3600.0;
            // Every sixth hour has its dotted line among the day ticks already.
            if (hour % 6 != 0) {
                auto* line = new QGraphicsLineItem(x, 0, x, height, group);
                line->setPen(dotted);
                auto* mark = new QGraphicsLineItem(x, 0, x, m_rowHeight, labels);
                mark->setPen(dotted);
            }
            auto* label = new QGraphicsSimpleTextItem(
                QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0')), labels);
            label->setFont(m_labelFont);
            label->setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
            label->setPos(x, 0);
        }
    }
}

void Timeline::updateTimeTicks() {
    if (m_records.isEmpty() || m_axis.isEmpty() || !m_axisGroup)
        return;
    // Before any bars are measured, the scene's width stands in for the bars' width in the fit
    // scale.
    const double width = m_barsRect.width() > 0 ? m_barsRect.width() : sceneRect().width();
    m_fitScale = viewport()->rect().width() / width;
    const TickLevel level = tickLevelForVisibleDays(visibleDays(m_fitScale, m_axis.days, horizontalScale()));
    // All four levels are hidden first, so exactly the chosen level is left visible.
    for (int l = 0; l < 4; ++l) {
        m_tickLabels[l]->setVisible(false);
        m_tickLines[l]->setVisible(false);
    }
    ensureTicks(level);
    m_tickLabels[static_cast<int>(level)]->setVisible(true);
    m_tickLines[static_cast<int>(level)]->setVisible(true);
    // The shown level and hour step are kept for hideTickLabelsOutOfPlace.
    m_shownTickLevel = static_cast<int>(level);
    // Zoomed in on a few days, the hours between the day ticks are labelled as well.
    m_shownHourStep = level == TickLevel::Days ? hourStep(horizontalScale(), m_hourSpacing) : 0;
    for (QGraphicsItemGroup* group : qAsConst(m_hourTicks))
        group->setVisible(false);
    for (QGraphicsItemGroup* group : qAsConst(m_hourLabels))
        group->setVisible(false);
    if (m_shownHourStep > 0) {
        ensureHourTicks(m_shownHourStep);
        m_hourTicks.value(m_shownHourStep)->setVisible(true);
        m_hourLabels.value(m_shownHourStep)->setVisible(true);
    }
    // The zoom buttons follow every change of scale or scroll range that reaches this method.
    refreshZoomButtonsState();
}

void Timeline::refreshZoomButtonsState() {
    m_zoomIn->setEnabled(zoomInEnabled(horizontalScale()));
    m_zoomOut->setEnabled(zoomOutEnabled(horizontalScrollBar()->minimum(), horizontalScrollBar()->maximum()));
}


// The time labels ride along the top edge: one that would run into the zoom buttons, stand over
// the row labels' column or be cut by the view's edge is left out while it stands there.
void Timeline::hideTickLabelsOutOfPlace() {
    const QRect buttons = m_zoomIn->geometry().united(m_fullView->geometry()).adjusted(-4, 0, 4, 0);
    const double column = m_rowCount > 0 ? m_labelColumnWidth + 4.0 : 0.0;
    const double right = viewport()->width();
    QList<QGraphicsItemGroup*> shown;
    if (m_shownTickLevel >= 0 && m_tickLabels[m_shownTickLevel])
        shown << m_tickLabels[m_shownTickLevel];
    // Step 0 is never stored, so looking it up returns a null group and no hour labels are tested.
    if (QGraphicsItemGroup* hours = m_hourLabels.value(m_shownHourStep))
        shown << hours;
    const QTransform vt = viewportTransform();
    for (QGraphicsItemGroup* group : qAsConst(shown))
        for (QGraphicsItem* item : group->childItems()) {
            // Lines and marks are never hidden; only the text items are tested.
            if (item->type() == QGraphicsLineItem::Type)
                continue;
            QRectF text = item->boundingRect();
            // A date label's box holds a blank margin around its text.
            if (auto* rich = dynamic_cast<const QGraphicsTextItem*>(item)) {
                const double margin = rich->document()->documentMargin();
                text.adjust(margin, margin, -margin, -margin);
            }
            // deviceTransform turns the label's local box into viewport pixels, including the
            // transform the label ignores.
            const QRectF at = item->deviceTransform(vt).mapRect(text);
            // The test runs on every call, so a label hidden at one scroll position reappears once
            // it is back in place.
            item->setVisible(!at.intersects(buttons) && at.left() >= column && at.right() <= right);
        }
}
