/*
 * Dialog that exports a set of recordings as a metadata CSV, a KML file, time-series JSON files or
 * frequency-domain field CSVs. Each change of format rebuilds the list through updateUI, which
 * asks skipped about every recording and marks the ones the format cannot take. Save stays enabled
 * only while at least one recording remains. On Save, exportAccepted dispatches to the writer for
 * the checked format and reports any VtException as an error. The time-series path removes skipped
 * and already-written recordings from the list itself before the progress dialog runs.
 */
#include "exports/ExportRecordingDlg.h"

#include "ui_ExportRecordingDlg.h"

#include "common/RecordingDataCol.h"
#include "common/VtFileDialog.h"
#include "core/VtExceptionHandler.h"
#include "exports/ExportRecProgressDlg.h"
#include "exports/MTKmlCsvExporter.h"
#include "exports/RecCSVExporter.h"
#include "exports/TimeSpanDlg.h"
#include "plots/TrayMessageHook.h"
#include "recordings/RecordingDataItem.h"
#include "vtlib/base/VtException.h"
#include "vtlib/base/VtUtils.h"
#include "vtlib/results/CSFieldExporter.h"

#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

namespace RC = RecordingDataCol;

namespace {
constexpr int TDEM_TECHNIQUE_FLAG = 4;
const QColor SKIPPED_COLOUR(235, 173, 173);
const QString FILE_DIALOG_KEY = QStringLiteral("ExportRecordingDlg");

int typeOf(const RecordingDataItem* recording) {
    bool ok = false;
    // A type that is missing or not a number becomes REC_TYPE_UNKNOWN, which the time-series check
    // then excludes.
    const int type = recording->data(RC::RecordingTypeCol, Qt::DisplayRole).toInt(&ok);
    return ok ? type : REC_TYPE_UNKNOWN;
}

QString idOf(const RecordingDataItem* recording) {
    return recording->data(RC::UniqueID, Qt::DisplayRole).toString();
}

// The exporters throw from inside the slot; the user learns of it as from any other failure.
void report(const VtException& e) {
    VtExceptionHandler::getInstance()->showError(QString::fromStdString(e.message),
                                                 QString::fromStdString(e.location), e.type);
}
} // namespace

ExportRecordingDlg::ExportRecordingDlg(const QList<RecordingDataItem*>& recordings, QString projectName,
                                       ExpRecEntryType entry, QWidget* parent)
    : QDialog(parent), ui(new Ui::ExportRecordingDlg), m_projectName(std::move(projectName)),
      m_recordings(recordings), m_tsTypes{REC_TYPE_CSAMT, REC_TYPE_MT, REC_TYPE_JEX, REC_TYPE_TDEM} {
    ui->setupUi(this);
    const int count = m_recordings.size();
    ui->recListGrpBox->setTitle(tr("Target Recordings - (%1 item%2 to export)")
                                    .arg(count)
                                    .arg(count == 1 ? QString() : QStringLiteral("s")));

    // A single recording with the TDEM bit set in its technique hides the field-data option for
    // all recordings. A field-data preselection then falls back to the metadata CSV.
    bool tdemTechnique = false;
    for (const RecordingDataItem* recording : m_recordings) {
        if (recording->data(RC::SurveyTechniqueCol, Qt::DisplayRole).toInt() & TDEM_TECHNIQUE_FLAG) {
            tdemTechnique = true;
            break;
        }
    }
    if (tdemTechnique) {
        ui->fdFieldRadio->hide();
        if (entry == ExpRecFdField || entry == ExpRecMetaCsv)
            ui->metaCSVRadio->setChecked(true);
        else if (entry == ExpRecKml)
            ui->kmlRadio->setChecked(true);
        else if (entry == ExpRecTsJson)
            ui->tsJsonRadio->setChecked(true);
    } else {
        switch (entry) {
        case ExpRecKml: ui->kmlRadio->setChecked(true); break;
        case ExpRecTsJson: ui->tsJsonRadio->setChecked(true); break;
        case ExpRecFdField: ui->fdFieldRadio->setChecked(true); break;
        case ExpRecMetaCsv: ui->metaCSVRadio->setChecked(true); break;
        }
    }

    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &ExportRecordingDlg::exportAccepted);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &ExportRecordingDlg::reject);
    connect(ui->buttonGroup, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
            &ExportRecordingDlg::updateUI);
    // With no recordings, Save starts disabled. updateUI keeps it so, since it enables Save only
    // for a positive exportable count.
    if (m_recordings.isEmpty())
        ui->buttonBox->button(QDialogButtonBox::Save)->setEnabled(false);
    updateUI();
}

ExportRecordingDlg::~ExportRecordingDlg() { delete ui; }

bool ExportRecordingDlg::usableAsFileName(const QString& recordingId) {
    // A copy is handed over so that the call, which takes a pointer, cannot touch the ID being
    // checked.
    QString copy = recordingId;
    // A blank or whitespace-only ID fails before the character checks run.
    return !recordingId.trimmed().isEmpty() &&
           !VtFileDialog::containsInvalidCharacters(&copy, VtFileDialog::DetectOnly) &&
           !VtFileDialog::checkForillegalFileName(recordingId);
}

// Returns whether the recording is excluded from the checked format, and for most reasons sets a
// tooltip saying why. Metadata CSV and KML never exclude anything. A type outside the time-series
// list is excluded with the tooltip left empty.
bool ExportRecordingDlg::skipped(const RecordingDataItem* recording, QString* tooltip) const {
    const int type = typeOf(recording);
    if (ui->tsJsonRadio->isChecked()) {
        if (!m_tsTypes.contains(RecordingType(type)))
            return true;
        if (type == REC_TYPE_TDEM) {
            // No writer exists for TDEM recordings.
            *tooltip = tr("Exporting TDEM recordings to JSON format is not supported yet");
            return true;
        }
        if (type == REC_TYPE_MT && !recording->data(RC::IsDecimated, Qt::DisplayRole).toBool()) {
            *tooltip = tr("Exporting undecimated recordings to JSON format is not supported yet");
            return true;
        }
    } else if (ui->fdFieldRadio->isChecked()) {
        if (type == REC_TYPE_MT) {
            *tooltip = tr("Exporting MT recordings' fd field information is not supported yet");
            return true;
        }
    } else {
        // Neither of the remaining formats names its files by ID, so no ID check applies to them.
        return false;
    }
    // Both formats name their files by the ID.
    if (!usableAsFileName(idOf(recording))) {
        *tooltip = tr("Recording ID cannot be used as a file name");
        return true;
    }
    return false;
}

void ExportRecordingDlg::updateUI() {
    ui->recListWidget->clear();
    // Starts at the full count and drops one for each skipped recording. For example, 5 recordings
    // with 2 skipped leave 3, shown as "3 out of 5".
    m_exportableCount = m_recordings.size();
    for (const RecordingDataItem* recording : m_recordings) {
        auto* row = new QListWidgetItem(
            idOf(recording) + QStringLiteral(" - ") +
            recording->data(RC::StationNameWithDuration, Qt::DisplayRole).toString());
        QString tooltip;
        if (skipped(recording, &tooltip)) {
            row->setBackground(SKIPPED_COLOUR);
            row->setToolTip(tooltip);
            --m_exportableCount;
        }
        ui->recListWidget->addItem(row);
    }
    // The time span applies to exactly one recording, so the box is usable only when a single
    // recording can be exported.
    ui->timeSpanCheckBox->setEnabled(ui->tsJsonRadio->isChecked() && m_exportableCount == 1);
    // With one recording, the label is shown only when that recording is skipped, hence the
    // singular text.
    if (m_recordings.size() == 1)
        ui->infoLbl->setText(tr("* This recording cannot be exported to the selected format"));
    else
        ui->infoLbl->setText(tr("* %1 out of %2 recordings will be exported to the selected format")
                                 .arg(m_exportableCount)
                                 .arg(m_recordings.size()));
    ui->infoLbl->setVisible(m_exportableCount != m_recordings.size());
    ui->buttonBox->button(QDialogButtonBox::Save)->setEnabled(m_exportableCount > 0);
}

void ExportRecordingDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_sized)
        return;
    m_sized = true;
    // Long IDs and station names stay readable without a scroll bar where the screen allows.
    QListWidget* list = ui->recListWidget;
    // This is the width the longest row needs: its size hint plus both frames plus a margin. The
    // dialog grows by the shortfall. For example, a hint of 400 with 1-pixel frames wants 426, so
    // a 300-wide list widens the dialog by 126.
    const int wanted = list->sizeHintForColumn(0) + 2 * list->frameWidth() + 24;
    if (wanted > list->width())
        resize(width() + wanted - list->width(), height());
}

void ExportRecordingDlg::exportAccepted() {
    // Still accepts, so the dialog closes after the warning.
    if (m_recordings.isEmpty()) {
        QMessageBox::warning(nullptr, tr("Nothing to export"), tr("No recording to export."), QMessageBox::Ok);
        accept();
        return;
    }
    try {
        if (ui->metaCSVRadio->isChecked())
            exportMetaCsv();
        else if (ui->kmlRadio->isChecked())
            exportKml();
        else if (ui->tsJsonRadio->isChecked())
            exportTimeSeries();
        else if (ui->fdFieldRadio->isChecked())
            exportFieldInfo();
    } catch (const VtException& e) {
        // After an exception the dialog stays open, because accept is never reached.
        report(e);
    }
}

void ExportRecordingDlg::exportMetaCsv() {
    RecCSVExporter exporter(m_recordings);
    // A false result leaves the dialog open.
    if (exporter.createCSV())
        accept();
}

void ExportRecordingDlg::exportKml() {
    const QString path =
        VtFileDialog::getSaveFileName(FILE_DIALOG_KEY, this, tr("Select location to save"),
                                      m_projectName + QStringLiteral(".kml"), tr("Keyhole Markup Language(*.kml)"));
    if (path.isEmpty())
        return;
    MTKmlCsvExporter exporter(m_projectName, path);
    // Nothing written (no recording with a position): the exporter has said so; no success.
    if (!exporter.exportRecordingToKml(m_recordings))
        return;
    TrayMessageHook::push(tr("Data export successful"),
                          tr("KML data successfully exported to %1").arg(QDir::toNativeSeparators(path)));
    accept();
}

void ExportRecordingDlg::exportTimeSeries() {
    QDateTime start;
    QDateTime stop;
    // The time span is asked for only when the list holds exactly one recording; otherwise a
    // checked box is ignored and start and stop stay default-constructed.
    if (m_recordings.size() == 1 && ui->timeSpanCheckBox->isChecked()) {
        TimeSpanDlg span(m_recordings.first(), this);
        if (span.exec() != QDialog::Accepted)
            return;
        start = span.selectedStart();
        stop = span.selectedStop();
    }
    const QString folder = VtFileDialog::getExistingDirectory(FILE_DIALOG_KEY, this, tr("Select folder to save"),
                                                              QString(), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;

    bool duplicate = false;
    // Removes recordings from the member list itself, so afterwards only the recordings the
    // progress dialog will write remain. erase returns the next position, which is why ++it runs
    // only when nothing was removed.
    for (auto it = m_recordings.begin(); it != m_recordings.end();) {
        QString tooltip;
        if (skipped(*it, &tooltip)) {
            it = m_recordings.erase(it);
        } else if (checkTSDuplicate(idOf(*it), folder)) {
            duplicate = true;
            it = m_recordings.erase(it);
        } else {
            ++it;
        }
    }
    // Checked before the plain empty case, so the user learns the reason when duplicates emptied
    // the list.
    if (duplicate && m_recordings.isEmpty()) {
        QMessageBox::critical(this, tr("Duplicate Files Found"),
                              tr("All recordings' time series existed in the target folder. Nothing to export."));
        accept();
        return;
    }
    if (m_recordings.isEmpty()) {
        // Save is enabled only with an exportable recording; nothing is left to run all the same.
        accept();
        return;
    }
    if (duplicate)
        QMessageBox::warning(this, tr("Duplicate Files Found"),
                             tr("Some of the recordings scheduled for export already exist in the selected folder. "
                                "These will be skipped."));
    // exec blocks until the progress dialog closes, and this dialog is accepted whatever the
    // outcome.
    ExportRecProgressDlg progress(m_recordings, m_projectName, folder, start, stop);
    progress.exec();
    accept();
}

QString ExportRecordingDlg::fieldInfoPath(const QString& chosenPath, const QString& recordingId) {
    QString base = chosenPath;
    // The file question has no default suffix: only a typed ".csv" is taken off.
    if (base.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        base.chop(4);
    // Example: "out/Info.csv" with ID "R12" becomes "out/InfoR12.csv" before fixPathBasedOnOS is
    // applied.
    std::string path = (base + recordingId + QStringLiteral(".csv")).toStdString();
    fixPathBasedOnOS(path);
    return QString::fromStdString(path);
}

void ExportRecordingDlg::exportFieldInfo() {
    const QString chosen = VtFileDialog::getSaveFileName(
        FILE_DIALOG_KEY, this, tr("Select location to save"),
        m_projectName + QStringLiteral(" Frequency Domain Field Info.csv"), QStringLiteral("*.csv"));
    if (chosen.isEmpty())
        return;
    // Writes one field CSV for each recording that is not skipped. Each is read from the
    // recording's own file and named by fieldInfoPath.
    for (const RecordingDataItem* recording : qAsConst(m_recordings)) {
        QString tooltip;
        if (skipped(recording, &tooltip))
            continue;
        CSFieldExporter exporter(recording->data(RC::FilePath, Qt::DisplayRole).toString().toStdString(),
                                 fieldInfoPath(chosen, idOf(recording)).toStdString());
        exporter.processFiles();
    }
}

bool ExportRecordingDlg::checkTSDuplicate(QString recordingId, QString folder) {
    // The ID comes from the recording's metadata: taken literally, never as a pattern.
    const QRegularExpression written(QStringLiteral("^") + QRegularExpression::escape(recordingId) +
                                     QStringLiteral("_\\d+\\.ts\\.json$"));
    // Only plain files are matched, in any order. For example, ID "A.1" matches "A.1_3.ts.json",
    // but thanks to the escape it does not match "AX1_3.ts.json".
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& name : files)
        if (written.match(name).hasMatch())
            return true;
    return false;
}
