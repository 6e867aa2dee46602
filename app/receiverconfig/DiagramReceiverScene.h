#pragma once

#include "receiverconfig/SelectionHandler.h"

#include <QGraphicsScene>
#include <QPointF>
#include <QString>

class ConfigTreeModel;
class DiagramReceiverPanel;

// The scene that shows a configuration's receiver as its front panel. It follows every change
// of the configuration, keeps the selection of the panel's elements, reports the selected
// element by its id ("---" for none) and zooms the panel with the wheel.
class DiagramReceiverScene : public QGraphicsScene {
    Q_OBJECT
public:
    explicit DiagramReceiverScene(ConfigTreeModel* model, QObject* parent = nullptr);
    ~DiagramReceiverScene() override;

    // The panel of a receiver type, or null for a type without a drawing.
    static DiagramReceiverPanel* createPanel(int receiverType);

    void setScheduledItemIdx(int index);
    void setSelection(const QString& id);
    // Rebuilds the panel after the receiver type may have changed; keeps the recording index.
    void refreshReceiverPanel();
    void resetScale();
    void scale(double factor, QPointF centre);
    // Steps of 10 % between 0.5 and the scale at which the panel fills the first view's width.
    double getWheelScaleFactor(double delta) const;

    ConfigTreeModel* getModel() const { return model; }
    DiagramReceiverPanel* getPanel() const { return panel; }
    int getScheduledItemIdx() const { return scheduledItemIdx; }
    const SelectionHandler& getSelection() const { return selection; }

signals:
    void itemSelected(QString id);

public slots:
    void updateFromModel();

protected:
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;

private:
    int receiverType() const;

    ConfigTreeModel* model = nullptr;
    DiagramReceiverPanel* panel = nullptr;
    SelectionHandler selection;
    int scheduledItemIdx = 0;
};
