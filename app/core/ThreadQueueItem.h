#pragma once

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QString>

class QGridLayout;

// One row of the copy-queue window: text, progress bar and cancel button of one queued thread.
class ThreadQueueItem : public QObject {
    Q_OBJECT

public:
    ThreadQueueItem(QString itemID, QObject* parent);
    ~ThreadQueueItem() override;

    void addItem(QGridLayout* layout);
    void setMax(const int& max);
    int getPriority() const;
    // Greys the row out.
    void cancel();
    void hide();

    bool isStarted() const { return m_started; }
    void setStarted() { m_started = true; }
    QLabel* label() const { return m_label; }
    QProgressBar* progressBar() const { return m_progressBar; }
    QPushButton* cancelButton() const { return m_cancelButton; }

signals:
    void cancel(QString itemID);

public slots:
    void updateProgress(int val);
    void updateProgressText(QString text);
    void updateRange(int range);
    void cancelPressed();

private:
    QString m_itemID;
    bool m_started = false;
    // Guarded: once placed, the widgets also belong to the window, which may delete them first.
    QPointer<QLabel> m_label;
    QPointer<QProgressBar> m_progressBar;
    QPointer<QPushButton> m_cancelButton;
};
