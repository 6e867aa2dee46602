/*
 * Runs one TSExporter at a time over the given recordings, starting each with runThread, and maps
 * each writer's progress onto one overall bar. showEvent starts the first writer. Each finished
 * signal releases the current writer and then does one of three things: spawns the next writer,
 * closes the dialog after a cancel, or starts a count-down timer that closes it. A cancel request
 * is passed to the running writer, and the dialog waits for that writer's finished signal before
 * it closes.
 */
#include "exports/ExportRecProgressDlg.h"

#include "ui_ExportRecProgressDlg.h"

#include "exports/TSExporter.h"

#include <QPushButton>
#include <QTimer>

#include <algorithm>

ExportRecProgressDlg::ExportRecProgressDlg(const QList<RecordingDataItem*>& recordings, QString projectName,
                                           QString folder, QDateTime start, QDateTime stop, QWidget* parent)
    : QDialog(parent), ui(new Ui::ExportRecProgressDlg), m_projectName(std::move(projectName)),
      m_recordings(recordings), m_folder(std::move(folder)), m_start(std::move(start)), m_stop(std::move(stop)) {
    ui->setupUi(this);
    ui->progressLabel->setText(getFormattedLabel(1));
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &ExportRecProgressDlg::reject);
}

ExportRecProgressDlg::~ExportRecProgressDlg() {
    delete m_exporter; // stops and waits for a writer still running
    delete ui;
}

QString ExportRecProgressDlg::getFormattedLabel(int recording) const {
    return tr("Exporting Recording %1 of %2...").arg(recording).arg(m_recordings.size());
}

// Example with a count of 3: each share is 3333, so progress 50 of 100 for index 1 gives 1666 +
// 3333 = 4999. Integer division makes the last share end at 9999, so the finish sets PROGRESS_MAX
// itself. A count of 0 or less shows a full bar.
int ExportRecProgressDlg::barValue(qint64 v, qint64 total, int index, int count) {
    if (count <= 0)
        return PROGRESS_MAX;
    const qint64 share = PROGRESS_MAX / count;
    const qint64 within = total > 0 ? std::clamp<qint64>(v * share / total, 0, share) : 0;
    return int(std::min<qint64>(within + share * index, PROGRESS_MAX));
}

void ExportRecProgressDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Starting only on the first show keeps a later show from launching a second writer. With no
    // recordings, nothing starts.
    if (m_started || m_recordings.isEmpty())
        return;
    m_started = true;
    spawnExporter();
    ui->progressLabel->setText(getFormattedLabel(1));
    ui->progressBar->setRange(0, PROGRESS_MAX);
    ui->progressBar->setValue(0);
    m_exporter->runThread();
}

void ExportRecProgressDlg::spawnExporter() {
    m_exporter = new TSExporter(m_recordings.at(m_index), m_folder, m_start, m_stop);
    connect(m_exporter, &TSExporter::updateProgressBar, this, &ExportRecProgressDlg::updateProgress);
    connect(m_exporter, &TSExporter::exportProcessFinished, this, &ExportRecProgressDlg::beginAndFinishExporting);
    // Cached so that progress updates divide by this recording's own total.
    m_currentTotal = m_exporter->total();
}

void ExportRecProgressDlg::updateProgress(int subProgValue) {
    ui->progressLabel->setText(getFormattedLabel(m_index + 1));
    ui->progressBar->setValue(barValue(subProgValue, m_currentTotal, m_index, m_recordings.size()));
}

void ExportRecProgressDlg::beginAndFinishExporting() {
    if (m_exporter) {
        // deleteLater rather than delete, because this slot runs from the writer's own signal and
        // the object must not be destroyed while it is still emitting.
        m_exporter->deleteLater();
        m_exporter = nullptr;
    }
    if (m_canceling) {
        // The writer has stopped: only now may the caller let go of the recordings.
        QDialog::reject();
        return;
    }
    if (m_index < m_recordings.size() - 1) {
        ++m_index;
        spawnExporter();
        // Moves the bar to the start of the next recording's share before that writer reports any
        // progress.
        updateProgress(0);
        m_exporter->runThread();
        return;
    }
    ui->progressLabel->setText(tr("Finished"));
    ui->progressBar->setValue(PROGRESS_MAX);
    // Parented to the dialog, so it ends with the dialog; it fires once a second.
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &ExportRecProgressDlg::countDownAndClose);
    timer->start(1000);
}

void ExportRecProgressDlg::countDownAndClose() {
    // With a count-down of 3, the button reads Close(3), Close(2) and Close(1) on successive
    // ticks, and the fourth tick closes the dialog.
    if (m_countDown == 0) {
        QDialog::reject();
        return;
    }
    if (QPushButton* cancel = ui->buttonBox->button(QDialogButtonBox::Cancel))
        cancel->setText(tr("Close(%1)").arg(m_countDown));
    --m_countDown;
}

void ExportRecProgressDlg::reject() {
    // When no writer is running, including after the finish, the dialog closes at once.
    if (m_exporter && m_exporter->isRunning())
        cancelExporting();
    else
        QDialog::reject();
}

void ExportRecProgressDlg::cancelExporting() {
    if (m_canceling || !m_exporter || !m_exporter->isRunning())
        return;
    // The dialog closes once the writer has stopped (beginAndFinishExporting).
    m_canceling = true;
    ui->progressLabel->setText(tr("Canceling..."));
    ui->buttonBox->setEnabled(false);
    m_exporter->timeseriesExportCanceled();
}
