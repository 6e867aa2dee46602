/*
 * Keeps an ordered list of selected diagram items in step with each item's selected flag.
 */
#include "receiverconfig/SelectionHandler.h"

#include "receiverconfig/DiagramItem.h"

void SelectionHandler::clearSelection() {
    while (!selection.isEmpty())
        selection.takeFirst()->selected = false;
}

void SelectionHandler::setSelection(DiagramItem* item) {
    clearSelection();
    if (!item)
        return;
    item->selected = true;
    selection.append(item);
}

void SelectionHandler::toggleSelection(DiagramItem* item) {
    if (!item)
        return;
    // Toggling a listed item off and on again moves it to the end of the selection order.
    const int at = selection.indexOf(item);
    if (at >= 0) {
        selection.removeAt(at);
        item->selected = false;
    } else {
        selection.append(item);
        item->selected = true;
    }
}

QStringList SelectionHandler::getIdSelection() const {
    QStringList ids;
    for (const DiagramItem* item : selection)
        ids << item->id;
    return ids;
}
