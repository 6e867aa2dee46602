#pragma once

#include <QDialog>
#include <QMap>
#include <QString>
#include <QStringList>

class QGridLayout;
class ThreadQueueItem;
class VtThread;

// The copy-queue window: one row per queued or running copy, floating above the other windows.
class ThreadQueueWidget : public QDialog {
    Q_OBJECT

public:
    explicit ThreadQueueWidget(QWidget* parent = nullptr);
    ~ThreadQueueWidget() override;

    void addThread(VtThread* thread);
    void resizeDialog();
    // Cancels the rows that have not started first, then the running ones.
    void cancelAllCopyTasks(QStringList ids);

    ThreadQueueItem* item(const QString& itemID) const { return m_items.value(itemID, nullptr); }
    int rowCount() const { return m_items.size(); }

signals:
    void cancelled(QString itemID);
    void finished(QString itemID);

public slots:
    void updateProgress(QString itemID, int progress);
    void updateProgressText(QString itemID, QString progressText);
    void updateRange(QString itemID, int range);
    void started(QString itemID);
    void cancel(QString itemID);
    void finish(QString itemID);

private:
    QMap<QString, ThreadQueueItem*> m_items;
    QGridLayout* m_layout;
    int m_rowHeight = 0;
};
