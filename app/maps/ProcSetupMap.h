#pragma once

#include "maps/Map.h"
#include "maps/RefEdge.h"

#include <QChar>
#include <QSet>
#include <QSharedPointer>

// The map of a processing set-up: the offered recordings as stations with their roles, the
// arrows to the magnetic and remote references, and only the stations of the current step enabled.
class ProcSetupMap : public Map {
    Q_OBJECT
public:
    explicit ProcSetupMap(QWidget* parent = nullptr);
    ~ProcSetupMap() override;

    bool setMagReference(const QString& stationId, const QString& referenceId);
    bool setRemoteReference(const QString& stationId, const QString& referenceId);
    void updateReferenceLabel(const QString& id, QChar letter);
    void selectItem(const QString& id);
    void enableItems(const QSet<QString>& ids);
    void setAllItemsEnabled(bool enabled);

    RefEdge* magneticEdge() const { return magReferenceEdge.data(); }
    RefEdge* remoteEdge() const { return remoteReferenceEdge.data(); }

public slots:
    void zoomFullExtent() override;
    void selectionChanged() override;

protected:
    QList<VtMapItem*> createItem(QList<MapItemProperties>& properties) override;

private:
    bool setReference(RefEdge& edge, const QString& stationId, const QString& referenceId);

    QSharedPointer<RefEdge> magReferenceEdge;
    QSharedPointer<RefEdge> remoteReferenceEdge;
};
