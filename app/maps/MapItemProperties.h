#pragma once

#include <QBrush>
#include <QDateTime>
#include <QGeoCoordinate>
#include <QList>
#include <QMetaType>
#include <QPersistentModelIndex>
#include <QString>
#include <cstdint>

// The marker kind of a map item.
enum Item_Type : int32_t {
    EllipseItem = 0,
    StarItem = 1,
    DipoleItem = 2,
    SiteItem = 3,
    RectItem = 4,
    TriangleItem = 5,
};

// One item of a map: what it stands for, where it is and how it looks.
struct MapItemProperties {
    // Warning bit that draws the marker outline dashed.
    static constexpr int32_t DASHED_OUTLINE_WARNING = 2;

    QPersistentModelIndex index;
    QString id;
    QString label;
    QDateTime startTime;
    QDateTime stopTime;
    QBrush brush;
    QString toolTip;
    QString source;
    QString notes;
    QGeoCoordinate coordinate;
    Item_Type type = EllipseItem;
    bool visible = true;
    bool selectable = true;
    int32_t warningFlags = 0;
};

Q_DECLARE_METATYPE(MapItemProperties)
Q_DECLARE_METATYPE(Item_Type)
