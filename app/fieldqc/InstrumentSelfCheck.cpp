/*
 * Runs an instrument self-check on one recording. setup() asks for a recording folder until a
 * usable one is chosen or the user gives up, and loadFolder() reads its metadata into m_recording.
 * parseRecData() then fills the form, judging each electric channel by its summed electrode
 * resistance and each magnetic channel by its detected sensor type. Those verdicts are stored in
 * m_results, which both the on-screen icons and the PDF built by reportText() and writeReport()
 * draw on, so the screen and the report show the same verdicts.
 */
#include "fieldqc/InstrumentSelfCheck.h"

#include "ui_InstrumentSelfCheck.h"

#include "common/ChannelDataCols.h"
#include "common/RecordingDataCol.h"
#include "common/VeltropUtil.h"
#include "common/VtFileDialog.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "plots/TrayMessageHook.h"
#include "recmeta/RecDataItemIO.h"
#include "recordings/RecordingDataItem.h"
#include "recordings/RecordingLoader.h"
#include "recordings/RecordingRowMetaTypes.h"

#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/base/VtException.h"
#include "vtlib/recording/ChannelMap.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>
#include <filesystem>

namespace RC = RecordingDataCol;
namespace CC = ChannelDataCols;

namespace {
// The report's row text for a disabled channel, shared by the electric and magnetic sections.
const QString kNotEnabledLine = QStringLiteral("This channel was not enabled in the configuration file");
}

// Starts with a plain RecordingDataItem so data() calls have an object before any folder is
// loaded; loadFolder replaces it when the loader builds a type-specific item.
InstrumentSelfCheck::InstrumentSelfCheck(QWidget* parent)
    : QDialog(parent), ui(new Ui::InstrumentSelfCheck), m_recording(new RecordingDataItem(RecordingItem, nullptr)) {
    ui->setupUi(this);
}

// The dialog owns both pointers; by now m_recording may be the item that loadFolder installed.
InstrumentSelfCheck::~InstrumentSelfCheck() {
    delete m_recording;
    delete ui;
}

// A type outside the receiver table gives a placeholder such as "Unknown receiver (-1)" instead of
// indexing past the table.
QString InstrumentSelfCheck::receiverName(int type) {
    if (type >= 0 && type < RECEIVER_TYPE_COUNT)
        return QString::fromLatin1(receiverArray[type].commercialName);
    return QStringLiteral("Unknown receiver (%1)").arg(type);
}

// Both bounds are inclusive, so a sum exactly at kMinResistance or kMaxResistance passes.
bool InstrumentSelfCheck::resistanceAccepted(double ohms) {
    return ohms >= kMinResistance && ohms <= kMaxResistance; // false for NaN
}

// A missing or non-integer RxType reads as 0, which matches no case in updateLayoutFields, so
// every row stays visible.
int InstrumentSelfCheck::receiverType() const {
    bool ok = false;
    const int type = m_recording->data(RC::RxType, Qt::DisplayRole).toInt(&ok);
    return ok ? type : 0;
}

// Abort is the default, and any answer but Retry, closing the box included, is reported as Abort.
QMessageBox::StandardButton InstrumentSelfCheck::showErrorMessageBox(QString title, QString message) {
    QMessageBox box(QMessageBox::Warning, title, message, QMessageBox::Retry | QMessageBox::Abort, parentWidget());
    box.setDefaultButton(QMessageBox::Abort);
    const int answer = VtExceptionHandler::presenter()->execBox(box);
    return answer == QMessageBox::Retry ? QMessageBox::Retry : QMessageBox::Abort;
}

void InstrumentSelfCheck::setup() {
    // Loops until a usable recording is loaded and shown, the folder picker is cancelled, or the
    // user declines to retry after an error; loadFolder may still throw out of here.
    for (;;) {
        const QString folder = VtFileDialog::getExistingDirectory(QStringLiteral("InstrumentSelfCheck_setup"),
                                                                  parentWidget(), tr("Recording Folder"), QString(),
                                                                  QFileDialog::ShowDirsOnly);
        if (folder.isEmpty())
            return;
        const QString recmeta = QDir(folder).filePath(QStringLiteral("recmeta.json"));
        QString title;
        QString message;
        QFile file(recmeta);
        // The folder name is tested first, so a folder named DATA is refused even when it holds a
        // recmeta.json.
        if (QFileInfo(folder).fileName() == QLatin1String("DATA")) {
            title = tr("KVR-4E Recording Found");
            message = tr("Viewing KVR-4E recording is not supported.\n\nSelect another folder.");
        } else if (!QFileInfo::exists(recmeta)) {
            title = tr("Recording Not Found");
            message = tr("The selected folder is not a valid recording.\n\nSelect another folder.");
        } else if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            title = tr("Reading Failed");
            // An OpenError gets the shared reading-failed message naming recmeta.json; any other
            // error shows Qt's own error text.
            message = file.error() == QFileDevice::OpenError
                          ? QString::fromStdString(
                                VeltropUtil::getExceptionFileErrorMsg(VT_READING_FAILED, QStringLiteral("recmeta.json")))
                          : file.errorString();
        } else {
            // The file was opened only to prove it is readable; RecDataItemIO reads it by itself.
            file.close();
            loadFolder(folder);
            exec();
            return;
        }
        if (showErrorMessageBox(title, message) != QMessageBox::Retry)
            return;
    }
}

void InstrumentSelfCheck::loadFolder(const QString& folder) {
    RecDataItemIO io(QFileInfo(folder).absoluteFilePath(), false);
    if (!io.isValid())
        throw VtException(VeltropUtil::getExceptionFileErrorMsg(VT_READING_FAILED, QStringLiteral("recmeta.json")),
                          VT_LOCATION("fieldqc/InstrumentSelfCheck.cpp"), VT_READING_FAILED);
    // When createItem returns null, the current item is kept and loaded into, whether it came from
    // the constructor or from an earlier load.
    RecordingDataItem* item = RecordingLoader::createItem(io.getRecordingType());
    if (item) {
        delete m_recording;
        m_recording = item;
    }
    io.loadRecordingData(m_recording);
    parseRecData();
}

// Rows are found by object name, so n = 3 looks up e3Lbl, e3ResistanceLbl and e3Icon; a missing
// widget is skipped.
void InstrumentSelfCheck::showE3toE5(bool visible) {
    for (int n = 3; n <= 5; ++n)
        for (const QString& suffix : {QStringLiteral("Lbl"), QStringLiteral("ResistanceLbl"), QStringLiteral("Icon")})
            if (auto* w = ui->electrodeGrpBox->findChild<QWidget*>(QStringLiteral("e%1").arg(n) + suffix))
                w->setVisible(visible);
}

void InstrumentSelfCheck::showH4toH6(bool visible) {
    for (int n = 4; n <= 6; ++n)
        for (const QString& suffix : {QStringLiteral("Lbl"), QStringLiteral("SensorLbl"), QStringLiteral("Icon")})
            if (auto* w = ui->magneticGrpBox->findChild<QWidget*>(QStringLiteral("h%1").arg(n) + suffix))
                w->setVisible(visible);
}

// Hides rows per receiver type and never shows any again: types 1, 2 and 9 lose both extra sets,
// type 3 loses E3 to E5 and the whole magnetic group, and any type not listed keeps everything.
void InstrumentSelfCheck::updateLayoutFields() {
    switch (receiverType()) {
    case 1:
    case 2:
    case 9:
        showH4toH6(false);
        showE3toE5(false);
        break;
    case 4:
    case 7: showE3toE5(false); break;
    case 5:
    case 6:
    case 12: showH4toH6(false); break;
    case 3:
        showE3toE5(false);
        ui->magneticGrpBox->hide();
        break;
    default: break;
    }
}

void InstrumentSelfCheck::parseRecData() {
    updateLayoutFields();
    setWindowTitle(receiverName(receiverType()) + QStringLiteral(" Test Result"));

    ui->recordingIdLabel->setText(m_recording->data(RC::UniqueID, Qt::DisplayRole).toString());
    ui->startTimeLabel->setText(m_recording->data(RC::StartDateTime, Qt::DisplayRole)
                                    .toDateTime()
                                    .toString(QStringLiteral("MMM dd yyyy hh:mm:ss")));
    ui->durationLabel->setText(m_recording->data(RC::Duration, Qt::DisplayRole).toString());
    ui->surveyNameLineEdit->setText(m_recording->data(RC::SurveyName, Qt::DisplayRole).toString());
    ui->stationNameLineEdit->setText(m_recording->data(RC::StationName, Qt::DisplayRole).toString());
    ui->operatorSLineEdit->setText(m_recording->data(RC::Operators, Qt::DisplayRole).toString());
    // insertPlainText adds at the cursor rather than replacing text already in the box.
    ui->notesTextEdit->insertPlainText(m_recording->data(RC::Notes, Qt::DisplayRole).toString());

    // Results are rebuilt on each parse, in channel map order, and only for channels that have a
    // row on the form.
    m_results.clear();
    const ChannelMap map = m_recording->data(RC::ChannelMapCol, Qt::DisplayRole).value<ChannelMap>();
    for (const std::string& stdTag : map.getChannelTagList()) {
        const QString tag = QString::fromStdString(stdTag);
        const QString lower = tag.toLower();
        // Channels are sorted by the first letter of the tag, case-sensitively; a tag beginning
        // with neither E nor H is skipped below.
        const bool electric = tag.startsWith(QLatin1Char('E'));
        const bool magnetic = tag.startsWith(QLatin1Char('H'));
        QGroupBox* group = electric ? ui->electrodeGrpBox : ui->magneticGrpBox;
        // Widget names come from the lowered tag: E1 looks up e1Lbl, e1ResistanceLbl and e1Icon,
        // while H2 looks up h2Lbl, h2SensorLbl and h2Icon.
        auto* name = group->findChild<QLabel*>(lower + QStringLiteral("Lbl"));
        auto* value = group->findChild<QLabel*>(lower + (electric ? QStringLiteral("ResistanceLbl")
                                                                  : QStringLiteral("SensorLbl")));
        auto* icon = group->findChild<QLabel*>(lower + QStringLiteral("Icon"));
        const RecordingTreeItem* channel = m_recording->child(map[stdTag]);
        // Channels without a row here (current channels, beyond E5 or H6) are left out of the check.
        if ((!electric && !magnetic) || !name || !value || !icon || !channel) {
            qWarning() << "Self-check: no row for channel" << tag << "- skipped";
            continue;
        }
        ChannelResult result;
        result.tag = tag;
        result.electric = electric;
        result.enabled = channel->data(CC::ChanOn, Qt::DisplayRole).toBool();
        // A disabled channel still gets a result with enabled false, so the report lists it with
        // the not-enabled line.
        if (!result.enabled) {
            name->setEnabled(false);
            value->setEnabled(false);
            value->setText(tr("Not Enabled"));
            icon->clear();
        } else {
            if (electric) {
                // Judged once on the exact sum; the report repeats this verdict.
                const double ohms = channel->data(CC::ChanPositiveResistance, Qt::UserRole).toDouble() +
                                    channel->data(CC::ChanNegativeResistance, Qt::UserRole).toDouble();
                result.shown = QString::number(ohms, 'g', 6);
                result.passed = resistanceAccepted(ohms);
            } else {
                result.shown = channel->data(CC::ChanSensorTypeDetected, Qt::DisplayRole).toString();
                // The magnetic check is an exact, case-sensitive match of the detected type name
                // against kExpectedSensor.
                result.passed = result.shown == QLatin1String(kExpectedSensor);
            }
            value->setText(result.shown);
            icon->setPixmap(QPixmap(result.passed ? QStringLiteral(":/icons/fugue/tick.png")
                                                  : QStringLiteral(":/icons/fugue/cross.png")));
        }
        m_results << result;
    }
}

// Header fields are taken from the form widgets' current text, so edits made in the dialog reach
// the report; channel rows come from m_results, so the report repeats the on-screen verdicts.
QString InstrumentSelfCheck::reportText() const {
    QString text;
    const auto line = [&text](const QString& l) { text += l + QLatin1Char('\n'); };
    line(QStringLiteral("\t     V E L T R O P     G E O P H Y S I C S"));
    line(QString());
    line(QStringLiteral("\t------------------------------------------------"));
    line(QStringLiteral("\tThese are the results from Self Instrument Check"));
    line(QStringLiteral("\t------------------------------------------------"));
    line(QString());
    line(QStringLiteral("Recording Information :"));
    line(QStringLiteral("-----------------------"));
    line(QStringLiteral("Instrument Serial: \t") + m_recording->data(RC::InstrumentID, Qt::DisplayRole).toString() +
         QStringLiteral(" (") + receiverName(receiverType()) + QStringLiteral(")"));
    line(QStringLiteral("Recording ID:      \t") + ui->recordingIdLabel->text());
    line(QStringLiteral("Local Start time:  \t") + ui->startTimeLabel->text());
    line(QStringLiteral("Duration:          \t") + ui->durationLabel->text());
    line(QStringLiteral("Survey Name:       \t") + ui->surveyNameLineEdit->text());
    line(QStringLiteral("Station Name:      \t") + ui->stationNameLineEdit->text());
    line(QStringLiteral("Operator(s):       \t") + ui->operatorSLineEdit->text());
    line(QStringLiteral("Notes:             \t") + ui->notesTextEdit->toPlainText());
    line(QString());
    line(QString());

    const ChannelMap map = m_recording->data(RC::ChannelMapCol, Qt::DisplayRole).value<ChannelMap>();
    // Each section appears only when the channel map counts channels of that kind, but its rows
    // come from m_results, so channels skipped during parsing are left out.
    if (map.getNumChans(CHANNEL_TYPE_ELECTRIC) > 0) {
        line(QStringLiteral("Electric Channels : "));
        line(QStringLiteral("------------------- "));
        line(QStringLiteral("Chan\tResistance (ohms)  \tStatus"));
        line(QStringLiteral("====\t=================  \t======"));
        for (const ChannelResult& r : m_results) {
            if (!r.electric)
                continue;
            if (!r.enabled)
                line(QStringLiteral(" ") + r.tag + QStringLiteral(" \t") + kNotEnabledLine);
            else
                line(QStringLiteral(" ") + r.tag + QStringLiteral(" \t     ") + r.shown + QStringLiteral("\t\t") +
                     (r.passed ? QStringLiteral("Passed") : QStringLiteral("Failed")));
        }
    }
    line(QString());
    line(QString());
    if (map.getNumChans(CHANNEL_TYPE_MAGNETIC) > 0) {
        line(QStringLiteral("Magnetic Channels :"));
        line(QStringLiteral("-------------------"));
        line(QStringLiteral("Chan\tSensor type\tStatus"));
        line(QStringLiteral("====\t===========\t======"));
        for (const ChannelResult& r : m_results) {
            if (r.electric)
                continue;
            if (!r.enabled)
                line(QStringLiteral(" ") + r.tag + QStringLiteral(" \t") + kNotEnabledLine);
            else
                line(QStringLiteral(" ") + r.tag + QStringLiteral(" \t  ") + r.shown + QStringLiteral("\t") +
                     (r.passed ? QStringLiteral("Passed") : QStringLiteral("Failed")));
        }
    }
    return text;
}

// Throws VtException naming the target when the temporary file cannot be made, when the printed
// output lacks the PDF signature, or when the rename fails; on any throw, QTemporaryFile removes
// the temporary file.
void InstrumentSelfCheck::writeReport(const QString& path) const {
    const QString target = QFileInfo(path).absoluteFilePath();
    const auto fail = [&target]() {
        return VtException(VeltropUtil::getExceptionFileErrorMsg(VT_WRITING_FAILED, target),
                           VT_LOCATION("fieldqc/InstrumentSelfCheck.cpp"), VT_WRITING_FAILED);
    };
    // Printed beside the target first: a failed print must not cost the user an earlier report.
    QTemporaryFile temp(QFileInfo(target).absolutePath() + QStringLiteral("/.report-XXXXXX.pdf"));
    if (!temp.open())
        throw fail();
    // Closed so the printer can write it by name; the file stays in place until the object goes
    // out of scope.
    temp.close();

    QTextDocument document;
    // A fixed-pitch font keeps the space-padded columns of reportText aligned.
    QFont font(QStringLiteral("Courier New"), 12);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    document.setDefaultFont(font);
    QTextCursor cursor(&document);
    QTextCharFormat format;
    format.setFont(font);
    cursor.setCharFormat(format);
    cursor.insertText(reportText(), format);

    QPrinter printer(QPrinter::ScreenResolution);
    printer.setFullPage(true);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(temp.fileName());
    document.print(&printer);

    QFile written(temp.fileName());
    // QTextDocument::print reports no error, so the result is checked by reading the first four
    // bytes for the "%PDF" signature.
    if (!written.open(QIODevice::ReadOnly) || written.read(4) != "%PDF")
        throw fail();
    written.close();
    std::error_code error;
    // The temporary file lies in the target's folder, so the rename stays within one file system
    // and replaces any existing file of that name.
    std::filesystem::rename(QFile::encodeName(temp.fileName()).toStdString(), QFile::encodeName(target).toStdString(),
                            error);
    if (error)
        throw fail();
    temp.setAutoRemove(false); // now the report itself
}

void InstrumentSelfCheck::on_generateReport_clicked() {
    const QString path = VtFileDialog::getSaveFileName(QStringLiteral("InstrumentSelfCheck_generate"), this,
                                                       tr("Select target PDF"), QString(),
                                                       QStringLiteral("PDF Files (*.pdf)"), nullptr,
                                                       QFileDialog::Options(), QStringLiteral(".pdf"), QString());
    // A cancelled save dialog returns an empty path, and nothing is written.
    if (path.isEmpty())
        return;
    writeReport(path);
    // writeReport throws before this line on failure, so the tray message follows only a written
    // report.
    TrayMessageHook::push(tr("Report Saved"),
                          QDir::toNativeSeparators(tr("File saved to %1").arg(QFileInfo(path).absoluteFilePath())));
}
