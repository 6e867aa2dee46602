/*
 * Drives a receiver's live status connection through a SocketWorker and keeps the dialog's buttons
 * in step with the worker's state, a pending host lookup and any open viewer. The real-time MT
 * viewer opens modally with an IPv4 sender address, found either from an address typed in or from
 * an asynchronous host lookup. State news reaches the viewer while it is open. The last host used
 * is kept in QSettings.
 */
#include "live/DialogLiveInstMonitoring.h"

#include "ui_DialogLiveInstMonitoring.h"
#include "viewers/RTMTViewer.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QIntValidator>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

#include <limits>

// This is the QSettings group holding the host last connected to.
const char* const DialogLiveInstMonitoring::SETTINGS_GROUP = "DialogLiveInstMonitoring";

namespace {
const char* const HOST_KEY = "host";

// The estimates come by IPv4 multicast, so only an IPv4 sender can ever match.
QHostAddress ipv4Of(const QHostAddress& address) {
    bool isV4 = false;
    // The address counts as IPv4 only when Qt reports it convertible, through the ok flag.
    // Otherwise a null address is returned, which the callers read as having no IPv4 sender.
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : QHostAddress();
}
} // namespace

DialogLiveInstMonitoring::DialogLiveInstMonitoring(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::DialogLiveInstMonitoring>()) {
    ui->setupUi(this);
    // This bounds the status view at MAX_VIEW_LINES, dropping its oldest lines.
    ui->plainTextEditStatus->setMaximumBlockCount(MAX_VIEW_LINES);
    ui->spinBoxPort->setValue(DEFAULT_PORT);
    // Id 0 is what an estimate without a readable id carries.
    ui->lineEditInstrumentId->setValidator(
        new QIntValidator(1, std::numeric_limits<int>::max(), ui->lineEditInstrumentId));

    // The field is prefilled with the host saved by the last connect attempt.
    QSettings settings;
    settings.beginGroup(QLatin1String(SETTINGS_GROUP));
    ui->lineEditHost->setText(settings.value(QLatin1String(HOST_KEY)).toString());
    settings.endGroup();

    // The worker is a child of the dialog and lives as long as it does.
    m_worker = new SocketWorker(this);
    connect(m_worker, &SocketWorker::stateChanged, this, &DialogLiveInstMonitoring::showState);
    connect(m_worker, &SocketWorker::linesReceived, this, &DialogLiveInstMonitoring::appendLines);
    connect(ui->pushButtonConnect, &QPushButton::clicked, this, &DialogLiveInstMonitoring::connectToReceiver);
    connect(ui->pushButtonDisconnect, &QPushButton::clicked, this, &DialogLiveInstMonitoring::disconnectFromReceiver);
    connect(ui->pushButtonRealTimeMt, &QPushButton::clicked, this, &DialogLiveInstMonitoring::openRealTimeMt);
    // Both fields feed the enabled state of Connect and Real-time MT.
    connect(ui->lineEditHost, &QLineEdit::textChanged, this, &DialogLiveInstMonitoring::updateButtons);
    connect(ui->lineEditInstrumentId, &QLineEdit::textChanged, this,
            &DialogLiveInstMonitoring::updateButtons);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Closing the dialog ends the connection and its retries.
    connect(this, &QDialog::finished, m_worker, &SocketWorker::stop);
    // Cancelling a lookup still pending keeps a closed dialog from opening the viewer once the
    // answer arrives.
    connect(this, &QDialog::finished, this, [this] {
        if (m_lookupId >= 0)
            QHostInfo::abortHostLookup(m_lookupId);
        m_lookupId = -1;
        updateButtons();
    });
    // This shows the worker's initial state and sets the buttons before the dialog appears.
    showState();
}

DialogLiveInstMonitoring::~DialogLiveInstMonitoring() {
    // A lookup still pending is cancelled so no answer is delivered to the dialog after it is
    // gone.
    if (m_lookupId >= 0)
        QHostInfo::abortHostLookup(m_lookupId);
}

QString DialogLiveInstMonitoring::host() const {
    // Surrounding spaces are ignored, both for the emptiness checks and for connecting.
    return ui->lineEditHost->text().trimmed();
}

quint16 DialogLiveInstMonitoring::port() const {
    return static_cast<quint16>(ui->spinBoxPort->value());
}

void DialogLiveInstMonitoring::setHost(const QString& host) {
    ui->lineEditHost->setText(host);
}

void DialogLiveInstMonitoring::setPort(quint16 port) {
    ui->spinBoxPort->setValue(port);
}

QString DialogLiveInstMonitoring::stateText() const {
    return ui->labelState->text();
}

int DialogLiveInstMonitoring::instrumentId() const {
    // Empty text, or text outside 1 to the int maximum, is not acceptable input and reads as 0.
    if (!ui->lineEditInstrumentId->hasAcceptableInput())
        return 0;
    return ui->lineEditInstrumentId->text().toInt();
}

const QPlainTextEdit* DialogLiveInstMonitoring::statusView() const {
    return ui->plainTextEditStatus;
}

void DialogLiveInstMonitoring::connectToReceiver() {
    // Nothing happens without a host, and the host is saved only when a connection is attempted.
    if (host().isEmpty())
        return;
    QSettings settings;
    settings.beginGroup(QLatin1String(SETTINGS_GROUP));
    settings.setValue(QLatin1String(HOST_KEY), host());
    settings.endGroup();
    m_worker->connectTo(host(), port());
}

void DialogLiveInstMonitoring::disconnectFromReceiver() {
    m_worker->stop();
}

void DialogLiveInstMonitoring::openRealTimeMt() {
    // The viewer runs modally, so a second one is refused while one is open or while a lookup is
    // still pending.
    if (host().isEmpty() || instrumentId() == 0 || m_lookupId >= 0 || m_rtmtViewer)
        return;
    const QHostAddress literal(host());
    // A typed-in address needs no lookup. An IPv6 address gives a null sender here, and
    // showRealTimeMt then warns.
    if (!literal.isNull()) {
        showRealTimeMt(instrumentId(), host(), ipv4Of(literal));
        return;
    }
    // A name is looked up without blocking the window; the button waits for the answer, and the
    // viewer opens for what was asked even if the fields change meanwhile.
    m_lookupHost = host();
    m_lookupInstrumentId = instrumentId();
    // The id is kept so hostLookedUp can tell this answer from one that was cancelled.
    m_lookupId = QHostInfo::lookupHost(m_lookupHost, this, &DialogLiveInstMonitoring::hostLookedUp);
    updateButtons();
}

void DialogLiveInstMonitoring::hostLookedUp(const QHostInfo& info) {
    // An answer that no longer matches the pending id is ignored.
    if (info.lookupId() != m_lookupId)
        return;
    // The id is cleared before any message box, so the button is enabled again while the warning
    // shows.
    m_lookupId = -1;
    updateButtons();
    if (info.error() != QHostInfo::NoError) {
        QMessageBox::warning(this, tr("Real-time MT"),
                             tr("The receiver's host name %1 could not be resolved: %2\n\n"
                                "The real-time MT viewer takes the estimates of the receiver's address "
                                "only, so it is not opened.")
                                 .arg(m_lookupHost, info.errorString()));
        return;
    }
    QHostAddress sender;
    // The first IPv4 address wins. If there is none, the sender stays null and showRealTimeMt
    // reports it.
    for (const QHostAddress& address : info.addresses()) {
        sender = ipv4Of(address);
        if (!sender.isNull())
            break;
    }
    showRealTimeMt(m_lookupInstrumentId, m_lookupHost, sender);
}

void DialogLiveInstMonitoring::showRealTimeMt(int id, const QString& hostText, const QHostAddress& sender) {
    if (sender.isNull()) {
        QMessageBox::warning(this, tr("Real-time MT"),
                             tr("The receiver's host %1 has no IPv4 address. Its real-time MT estimates "
                                "come by IPv4 multicast, so the viewer is not opened.")
                                 .arg(hostText));
        return;
    }
    // The viewer listens on the RTMTDataExtractor default port and multicast group, filtered to
    // this sender.
    RTMTViewer viewer(id, true, this, RTMTDataExtractor::DEFAULT_PORT,
                      QHostAddress(QString::fromLatin1(RTMTDataExtractor::DEFAULT_GROUP)), sender);
    // The QPointer marks the viewer as open during exec, so showState forwards state news to it
    // and both guards refuse a second viewer.
    m_rtmtViewer = &viewer;
    updateButtons();
    viewer.exec();
    // exec has returned by now, so the stack viewer is about to go away and the pointer is cleared
    // first.
    m_rtmtViewer = nullptr;
    updateButtons();
}

void DialogLiveInstMonitoring::showState() {
    ui->labelState->setText(m_worker->stateText());
    if (m_rtmtViewer)
        m_rtmtViewer->pushStatus(m_worker->stateText());
    updateButtons();
}

void DialogLiveInstMonitoring::appendLines(const QStringList& lines) {
    // One append per read keeps a flood cheap; the view drops its oldest lines past the limit.
    ui->plainTextEditStatus->appendPlainText(lines.join(QLatin1Char('\n')));
}

void DialogLiveInstMonitoring::updateButtons() {
    ui->pushButtonConnect->setEnabled(!host().isEmpty());
    ui->pushButtonRealTimeMt->setEnabled(!host().isEmpty() && instrumentId() != 0 && m_lookupId < 0 &&
                                         !m_rtmtViewer);
    // Disconnect is enabled only while the worker reports itself active, and never while there is
    // no worker.
    ui->pushButtonDisconnect->setEnabled(m_worker && m_worker->isActive());
}
