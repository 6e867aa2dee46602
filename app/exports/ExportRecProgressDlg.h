#pragma once

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QString>

namespace Ui {
class ExportRecProgressDlg;
}
class RecordingDataItem;
class TSExporter;

// Exports the time series of a list of recordings one after another, with the overall progress,
// and closes itself after a short count-down once all are done.
class ExportRecProgressDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int PROGRESS_MAX = 10000;

    ExportRecProgressDlg(const QList<RecordingDataItem*>& recordings, QString projectName, QString folder,
                         QDateTime start, QDateTime stop, QWidget* parent = nullptr);
    ~ExportRecProgressDlg() override;

    QString getFormattedLabel(int recording) const;
    // The bar for progress v of `total` units of recording `index` of `count`: each recording owns
    // an equal share; 64-bit, clamped to the share; a total of 0 leaves the share's start.
    static int barValue(qint64 v, qint64 total, int index, int count);
    TSExporter* currentExporter() const { return m_exporter; }

public slots:
    void beginAndFinishExporting();
    void updateProgress(int subProgValue);
    void cancelExporting();
    void countDownAndClose();

    // Esc, the close button and Cancel stop a running writer first; the dialog closes once it
    // has stopped.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void spawnExporter();

    Ui::ExportRecProgressDlg* ui;
    QString m_projectName;
    QList<RecordingDataItem*> m_recordings;
    QString m_folder;
    QDateTime m_start;
    QDateTime m_stop;
    int m_index = 0;
    TSExporter* m_exporter = nullptr;
    int m_currentTotal = 1;
    int m_countDown = 3;
    bool m_started = false;
    bool m_canceling = false;
};
