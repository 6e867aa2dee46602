#pragma once

#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QPair>
#include <QPixmap>
#include <QTime>

#include "receiverconfig/ScheduleTypes.h"

class ConfigTreeModel;
class QLabel;

namespace Ui {
class DialogAddSchedule;
}

// Picks the name, start and stop of one scheduled recording (single shot, daily or weekly),
// refusing a choice that is empty or overlaps a recording already in the configuration.
class DialogAddSchedule : public QDialog {
    Q_OBJECT
public:
    using Span = QPair<QDateTime, QDateTime>;

    DialogAddSchedule(ConfigTreeModel* model, QWidget* parent = nullptr);
    DialogAddSchedule(ConfigTreeModel* model, unsigned int row, QWidget* parent = nullptr);
    ~DialogAddSchedule() override;

    QString getScheduleTitle() const;
    QDateTime getStart() const { return start; }
    QDateTime getStop() const { return stop; }
    bool isValid() const;

    // True when `candidate` comes within `margin` seconds of one of `existing`: single shot
    // by instants, daily by time of day on a 24-hour circle, weekly by weekday and time on a
    // 7-day circle. A span with an invalid start (the base recording) is skipped.
    static bool overlaps(ScheduleTypes type, const QList<Span>& existing, const Span& candidate, qint64 margin = 180);
    static bool isSingleShotOverlap(qint64 a0, qint64 a1, qint64 b0, qint64 b1, qint64 margin);

    // The day taken as today; null means the machine's date.
    static QDate fixedToday;

public slots:
    void setSingleShotStartDate(const QDate& date);
    void setSingleShotStopDate(const QDate& date);
    void setSingleShotStartTime(const QTime& time);
    void setSingleShotStopTime(const QTime& time);
    void setDailyStartTime(const QTime& time);
    void setDailyStopTime(const QTime& time);
    void setWeeklyStartTime(const QTime& time);
    void setWeeklyStopTime(const QTime& time);
    void setWeeklyStartDay(int dayIndex);
    void setWeeklyStopDay(int dayIndex);

private:
    static QDate today();
    void readScheduleType();
    void initFields();
    void initConnections();
    void toggleDateTimeTicks();
    bool intersectsWithOtherScheduledItems() const;
    static void setPixmapToLabels(const QList<QLabel*>& labels, const QPixmap& picture);
    static QDate nextWeekday(int dayIndex);

    Ui::DialogAddSchedule* ui;
    ConfigTreeModel* model;
    int scheduleType = NotSet;
    QDateTime start;
    QDateTime stop;
};
