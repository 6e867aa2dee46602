/*
 * Fits each column to its contents plus ColumnMargin pixels on every resize. The columns are then
 * handed back as interactive, so widths the user sets last until the next resize.
 */
#include "recordings/VtTableView.h"

#include <QHeaderView>

VtTableView::VtTableView(QWidget* parent) : QTableView(parent) {}

void VtTableView::resizeEvent(QResizeEvent* event) {
    QAbstractItemView::resizeEvent(event);
    QHeaderView* header = horizontalHeader();
    for (int section = 0; section < header->count(); ++section) {
        header->setSectionResizeMode(section, QHeaderView::ResizeToContents);
        const int size = header->sectionSize(section);
        // Interactive keeps the measured width: an 80-pixel column ends up 100 pixels wide.
        header->setSectionResizeMode(section, QHeaderView::Interactive);
        header->resizeSection(section, size + ColumnMargin);
    }
}
