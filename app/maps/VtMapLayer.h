#pragma once

#include <QObject>
#include <QGraphicsScene>
#include <QPointer>

class QNetworkAccessManager;

// Base of map background layers: a scene to draw into, a z order for the layer's items and a
// network manager for whatever the layer fetches.
class VtMapLayer : public QObject {
    Q_OBJECT
public:
    VtMapLayer(double zOrder, QObject* parent = nullptr);
    ~VtMapLayer() override;

    virtual bool renderTo(QGraphicsScene* scene) = 0;

    QGraphicsScene* scene() const { return m_scene; }
    double zOrder() const { return m_zOrder; }

public slots:
    virtual void update(bool cachedOnly = false, bool forceUpdateAll = false) = 0;

protected:
    QPointer<QGraphicsScene> m_scene;
    double m_zOrder;
    QNetworkAccessManager* m_networkManager;
};
