#pragma once

#include "maps/VtMapItem.h"

#include <QChar>

// A station of the processing set-up map: a map item with a bold label of its role in the
// processing ("P", "M", "R(E)", ...).
class VtProcSetupMapItem : public VtMapItem {
    Q_OBJECT
public:
    VtProcSetupMapItem(QPointF position, const MapItemProperties& properties, QGraphicsItem* parent = nullptr);

    void setItemStationRole(const QString& role);
    // Replaces the reference letter of a role such as "R(E)": the last two characters give way to
    // the letter and ")".
    void updateReferenceLabel(QChar letter);

    QString roleText() const;
    // The name label, then the role label when the station has a role.
    QList<QGraphicsTextItem*> shownLabels() const override;
    // A station with a role is one the wizard processes.
    bool namedFirst() const override { return isSelected() || !m_roleEmpty; }
    QGraphicsTextItem* roleLabel() const { return m_roleLabel; }
    bool isRoleEmpty() const { return m_roleEmpty; }

public slots:
    void transformItems(bool scaleUp) override;

private:
    void applyRoleFont();

    QGraphicsTextItem* m_roleLabel = nullptr;
    bool m_roleEmpty = true;
    bool m_roleFontSet = false;
};
