/*
 * Breaks its blocks into rows greedily by their minimum widths and rebuilds its stack of
 * horizontal layouts only when the assignment of blocks to rows changes. A resize and each added
 * block both lead to arrange.
 */
#include "filters/WrappingRow.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kSpacing = 3;
}

WrappingRow::WrappingRow(QWidget* parent) : QWidget(parent), m_rows(new QVBoxLayout(this)) {
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(1);
}

// Reparenting makes this widget own the block, so the layouts can be torn down and rebuilt without
// losing it.
void WrappingRow::addBlock(QWidget* block) {
    block->setParent(this);
    m_blocks.append(block);
    // Clearing the width forces arrange to rebuild even when the row assignment comes out the
    // same.
    m_arrangedFor = -1;
    // While the widget is hidden or has no width yet, it arranges for its preferred width, which
    // puts every block on one row.
    arrange(width() > 0 && isVisible() ? width() : sizeHint().width());
}

int WrappingRow::rowOf(const QWidget* block) const {
    const int i = m_blocks.indexOf(const_cast<QWidget*>(block));
    // Before the first arrangement, and for an unknown block, this gives -1.
    return i < 0 ? -1 : m_rowOfBlock.value(i, -1);
}

int WrappingRow::minimumWidthOf(const QWidget* block) {
    const QSize explicitMin = block->minimumSize();
    // An explicit minimum width wins over the block's own minimum size hint.
    return explicitMin.width() > 0 ? explicitMin.width() : block->minimumSizeHint().width();
}

QSize WrappingRow::minimumSizeHint() const {
    int width = 0;
    for (const QWidget* block : m_blocks)
        width = std::max(width, minimumWidthOf(block));
    // The height comes from the current stack of rows, so it grows as blocks wrap.
    return {width, m_rows->minimumSize().height()};
}

QSize WrappingRow::sizeHint() const {
    int width = 0;
    for (const QWidget* block : m_blocks)
        width += block->sizeHint().width() + (width > 0 ? kSpacing : 0);
    return {width, m_rows->sizeHint().height()};
}

void WrappingRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

void WrappingRow::arrange(int width) {
    QList<int> rows;
    int row = 0;
    int used = 0;
    for (const QWidget* block : qAsConst(m_blocks)) {
        const int w = minimumWidthOf(block);
        // The first block of a row is always placed, even if it alone is wider than the width. For
        // example, at width 100 with blocks of 40, 40 and 40, the third block needs 83 + 3 + 40 =
        // 126, so the rows are 0, 0, 1.
        if (used > 0 && used + kSpacing + w > width) {
            ++row;
            used = 0;
        }
        used += (used > 0 ? kSpacing : 0) + w;
        rows.append(row);
    }
    // The same assignment means the layouts already match, so nothing is rebuilt.
    if (rows == m_rowOfBlock && m_arrangedFor >= 0)
        return;
    m_rowOfBlock = rows;
    m_arrangedFor = width;

    // Deleting the layout items removes them from the layouts, but the block widgets stay alive as
    // children of this widget.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QLayout* line = item->layout()) {
            while (QLayoutItem* inner = line->takeAt(0))
                delete inner;
        }
        delete item;
    }
    m_rowCount = m_blocks.isEmpty() ? 0 : rows.last() + 1;
    for (int r = 0; r < m_rowCount; ++r) {
        auto* line = new QHBoxLayout;
        line->setSpacing(kSpacing);
        bool grows = false;
        for (int i = 0; i < m_blocks.size(); ++i) {
            if (rows.at(i) != r)
                continue;
            line->addWidget(m_blocks.at(i));
            grows = grows || (m_blocks.at(i)->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag) ||
                    (m_blocks.at(i)->layout() && (m_blocks.at(i)->layout()->expandingDirections() & Qt::Horizontal));
        }
        // A row without a growing block keeps its blocks at the left.
        if (!grows)
            line->addStretch();
        m_rows->addLayout(line);
    }
    // The height hint may have changed, so the parent layout is told to ask again.
    updateGeometry();
}
