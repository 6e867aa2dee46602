#pragma once

#include "core/ProcessStatus.h"

#include <QPoint>
#include <QString>
#include <QTableWidget>

class QAction;

// The table of the processing queue: one row per job with site name, reference, status, progress
// and times; rows are found by the job's process id (user-role data of column 0).
class ProcessTable : public QTableWidget {
    Q_OBJECT

public:
    enum Column { SiteName = 0, Reference, Status, Progress, ElapsedTime, RemainingTime, ColumnCount };
    enum Role { ProcessIdRole = Qt::UserRole };

    explicit ProcessTable(QWidget* parent = nullptr);

    void addRow(QString processID, QString siteName, QString reference, QString status, QString elapsed,
                QString remaining);
    QTableWidgetItem* getItem(QString processID, int column);

    static QString statusText(ProcessStatus status);

signals:
    void stopProcessing(QString processID);
    void currentProcessChanged(QString processID);

public slots:
    void updateSiteName(QString processID, QString name);
    void updateStatus(QString processID, ProcessStatus status);
    void updateProgress(QString processID, int progress);
    void updateElapsedTime(QString processID, int elapsed);
    void updateRemainingTime(QString processID, int time);
    void showMenu(QPoint p);
    void onTrigger();
    void removeProcess(QString processID);
    void itemChanged(QTableWidgetItem* newItem);

private:
    int rowOf(const QString& processID) const;

    QAction* m_removeAction;
};
