#include "live/DialogLiveInstMonitoring.h"

#include "ui_DialogLiveInstMonitoring.h"

#include <QPushButton>
#include <QSettings>

const char* const DialogLiveInstMonitoring::SETTINGS_GROUP = "DialogLiveInstMonitoring";

namespace {
const char* const HOST_KEY = "host";
}

DialogLiveInstMonitoring::DialogLiveInstMonitoring(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::DialogLiveInstMonitoring>()) {
    ui->setupUi(this);
    ui->plainTextEditStatus->setMaximumBlockCount(MAX_VIEW_LINES);
    ui->spinBoxPort->setValue(DEFAULT_PORT);

    QSettings settings;
    settings.beginGroup(QLatin1String(SETTINGS_GROUP));
    ui->lineEditHost->setText(settings.value(QLatin1String(HOST_KEY)).toString());
    settings.endGroup();

    m_worker = new SocketWorker(this);
    connect(m_worker, &SocketWorker::stateChanged, this, &DialogLiveInstMonitoring::showState);
    connect(m_worker, &SocketWorker::linesReceived, this, &DialogLiveInstMonitoring::appendLines);
    connect(ui->pushButtonConnect, &QPushButton::clicked, this, &DialogLiveInstMonitoring::connectToReceiver);
    connect(ui->pushButtonDisconnect, &QPushButton::clicked, this, &DialogLiveInstMonitoring::disconnectFromReceiver);
    connect(ui->lineEditHost, &QLineEdit::textChanged, this, &DialogLiveInstMonitoring::updateButtons);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Closing the dialog ends the connection and its retries.
    connect(this, &QDialog::finished, m_worker, &SocketWorker::stop);
    showState();
}

DialogLiveInstMonitoring::~DialogLiveInstMonitoring() = default;

QString DialogLiveInstMonitoring::host() const {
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

const QPlainTextEdit* DialogLiveInstMonitoring::statusView() const {
    return ui->plainTextEditStatus;
}

void DialogLiveInstMonitoring::connectToReceiver() {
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

void DialogLiveInstMonitoring::showState() {
    ui->labelState->setText(m_worker->stateText());
    updateButtons();
}

void DialogLiveInstMonitoring::appendLines(const QStringList& lines) {
    // One append per read keeps a flood cheap; the view drops its oldest lines past the limit.
    ui->plainTextEditStatus->appendPlainText(lines.join(QLatin1Char('\n')));
}

void DialogLiveInstMonitoring::updateButtons() {
    ui->pushButtonConnect->setEnabled(!host().isEmpty());
    ui->pushButtonDisconnect->setEnabled(m_worker && m_worker->isActive());
}
