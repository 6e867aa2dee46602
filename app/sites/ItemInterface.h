#pragma once

#include "common/ItemStatus.h"

#include <QDateTime>
#include <QGeoCoordinate>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimeZone>

// What a map item and the site lists ask of anything they show as a site.
class ItemInterface : public QObject {
    Q_OBJECT
public:
    explicit ItemInterface(QObject* parent = nullptr) : QObject(parent) {}

    virtual QString getName() const = 0;
    virtual QString getSiteName() const = 0;
    virtual QString getNotes() const = 0;
    virtual QString getSourceProgram() const = 0;
    virtual QString getUuid() const = 0;
    virtual QJsonObject getLayout() const = 0;
    virtual QString getTooltip() const = 0;
    virtual QString getExtraTooltip() const = 0;
    virtual QDateTime getStartTime(Qt::TimeSpec timeSpec) const = 0;
    virtual QDateTime getStopTime(Qt::TimeSpec timeSpec) const = 0;
    virtual QTimeZone getTimeZone() const = 0;
    virtual QGeoCoordinate getLocation() const = 0;
    virtual ItemStatus getStatus() const = 0;

    bool selected = false;
    bool visible = true;
    bool supported = true;
    // 1 for a processed site, 2 for anything else a map shows.
    int kind = 2;

signals:
    void visibilityChanged(bool visible);
    void stateChangedEvent();
};
