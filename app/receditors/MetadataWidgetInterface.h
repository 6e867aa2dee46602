#pragma once

#include "plots/LayoutMode.h"

#include <QModelIndex>
#include <QWidget>

// What the layout form needs of every recording metadata panel: the mode it runs in and
// a way to show one recording.
class MetadataWidgetInterface : public QWidget {
    Q_OBJECT
public:
    explicit MetadataWidgetInterface(QWidget* parent = nullptr);

    virtual void loadRecordingData(const QModelIndex& recording) = 0;
    virtual void setLayoutMode(LayoutMode mode) { layoutMode = mode; }
    LayoutMode getLayoutMode() const { return layoutMode; }

protected:
    LayoutMode layoutMode = LayoutProjectLibrary;
};
