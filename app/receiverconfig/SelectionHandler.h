#pragma once

#include <QList>
#include <QStringList>

class DiagramItem;

// The selected elements of a receiver panel, in selection order. An element's `selected` flag
// is true exactly while it is listed here. Does not own the elements and never repaints.
class SelectionHandler {
public:
    void clearSelection();
    // Makes `item` the only selected element; null only clears.
    void setSelection(DiagramItem* item);
    void toggleSelection(DiagramItem* item);
    QStringList getIdSelection() const;

    QList<DiagramItem*> selection;
};
