/*
 * Edits the network part of a configuration model. Each input carries its model column in a
 * dynamic property, and its change signal reaches a setData overload that finds the column through
 * sender() and writes the value. updateData reads every value back whenever the model reports a
 * change, with widget signals blocked and the updating flag stopping its own writes from echoing
 * back. Name servers and the SSH key have handlers that write the whole value at once.
 * loadNetworkConfig fills the model from QSettings, deciphering stored secrets. Every path returns
 * early until setModel has supplied a model.
 */
#include "configeditor/ConfigNetworkSettings.h"
#include "ui_ConfigNetworkSettings.h"

#include "common/VeltropUtil.h"
#include "common/VtFileDialog.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "receiverconfig/ConfigMetaItem.h"
#include "receiverconfig/ConfigNetItem.h"
#include "receiverconfig/ConfigTreeModel.h"
#include "vtlib/base/VtException.h"

#include <QDebug>
#include <QFile>
#include <QMessageBox>
#include <QSettings>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTextCursor>

namespace {

// The name of the dynamic property in which each edited widget stores its ConfigNetItem column.
const char* const kColumn = "column";

// 64 × 1024 = 65536 bytes is the largest file accepted as an SSH key.
constexpr qint64 kMaxKeyFileBytes = 64 * 1024;

// Survey technique bits (meta column 2).
constexpr int kCsamt = 2;
constexpr int kTdem = 4;

// A kept secret is stored enciphered; one that does not decipher (another key, a damaged
// file) loads as empty. The warning never carries the stored text.
QString decipherStored(const QString& stored, const char* what) {
    // An empty stored value loads as empty without a warning.
    if (stored.isEmpty())
        return QString();
    const QString plain = VeltropUtil::orv_vt_decrypt(stored);
    // An enciphered empty text deciphers to empty too; only other lengths are failures.
    static const int emptyCipherLength = VeltropUtil::orv_vt_encrypt(QByteArray()).size();
    if (plain.isEmpty() && stored.size() != emptyCipherLength)
        qWarning().noquote() << "The stored" << what << "could not be deciphered; it is left empty";
    return plain;
}

} // namespace

ConfigNetworkSettings::ConfigNetworkSettings(QWidget* parent) : QWidget(parent), ui(new Ui::ConfigNetworkSettings) {
    ui->setupUi(this);
    // The item data holds the ConfigNetItem mode, so the row and the mode value are mapped through
    // findData rather than assumed equal.
    ui->modeSelection->addItem(tr("Off"), ConfigNetItem::Off);
    ui->modeSelection->addItem(tr("Auto (DHCP)"), ConfigNetItem::AutoDhcp);
    ui->modeSelection->addItem(tr("Static"), ConfigNetItem::Static);
    ui->modeSelection->addItem(tr("Live Tool"), ConfigNetItem::LiveTool);
    ui->modeSelection->addItem(tr("Data Share"), ConfigNetItem::DataShare);

    // String-based connections: the setData overload is chosen by the signal's argument type.
    const char* text = SIGNAL(textEdited(QString));
    const char* toText = SLOT(setData(QString));
    setupWidget(ui->netIPAddrInput, ConfigNetItem::IpAddress, text, toText);
    setupWidget(ui->netMaskInput, ConfigNetItem::NetMask, text, toText);
    setupWidget(ui->gatewayInput, ConfigNetItem::Gateway, text, toText);
    setupWidget(ui->passInput, ConfigNetItem::DataSharePassword, text, toText);
    setupWidget(ui->fileXferURL, ConfigNetItem::ServerUrl, text, toText);
    setupWidget(ui->fileXferUser, ConfigNetItem::UserName, text, toText);
    setupWidget(ui->mosquittoURL, ConfigNetItem::MqttUrl, text, toText);
    setupWidget(ui->mosquittoUser, ConfigNetItem::MqttUserName, text, toText);
    setupWidget(ui->mosquittoPass, ConfigNetItem::MqttPassword, text, toText);

    const char* toggled = SIGNAL(toggled(bool));
    const char* toBool = SLOT(setData(bool));
    setupWidget(ui->saveSFTPPassCheckBox, ConfigNetItem::KeepDataSharePassword, toggled, toBool);
    setupWidget(ui->fileXferGrpBox, ConfigNetItem::FileTransferEnabled, toggled, toBool);
    setupWidget(ui->saveSshKeyCheckBox, ConfigNetItem::KeepSshKey, toggled, toBool);
    setupWidget(ui->mosquittoGrpBox, ConfigNetItem::MqttEnabled, toggled, toBool);
    setupWidget(ui->mosquittoPassCheckBox, ConfigNetItem::KeepMqttPassword, toggled, toBool);
    setupWidget(ui->bandwidthControl, ConfigNetItem::RsyncLimitEnabled, toggled, toBool);

    const char* toInt = SLOT(setData(int));
    setupWidget(ui->modeSelection, ConfigNetItem::Mode, SIGNAL(currentIndexChanged(int)), toInt);
    setupWidget(ui->fileXferMethod, ConfigNetItem::FileTransferMethod, SIGNAL(currentIndexChanged(int)), toInt);
    setupWidget(ui->rsyncLimit, ConfigNetItem::RsyncLimit, SIGNAL(valueChanged(int)), toInt);
    // The SSH key view goes to saveSSHkey instead of setData.
    setupWidget(ui->ssh_key_view, ConfigNetItem::SshKey, SIGNAL(textChanged()), SLOT(saveSSHkey()));
    // The name server list carries its column but has no setData connection; its edits go through
    // nameserverEdited.
    ui->nameserverList->setProperty(kColumn, static_cast<int>(ConfigNetItem::NameServers));

    connect(ui->modeSelection, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ConfigNetworkSettings::setNetworkingMode);
    connect(ui->addServerBtn, &QPushButton::clicked, this, &ConfigNetworkSettings::addNameserver);
    connect(ui->removeServerBtn, &QPushButton::clicked, this, &ConfigNetworkSettings::removeNameserver);
    connect(ui->ssh_key_browse_btn, &QPushButton::clicked, this, &ConfigNetworkSettings::fetchSSHkey);
    connect(ui->nameserverList, &QListWidget::itemChanged, this, &ConfigNetworkSettings::nameserverEdited);
    // The bandwidth limit only applies to the method at index 0, which loadNetworkConfig stores
    // for "rsync".
    connect(ui->fileXferMethod, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { ui->bandwidthControl->setEnabled(index == 0); });
    connect(ui->viewPass, &QPushButton::toggled, this, [this](bool shown) {
        ui->passInput->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });
    connect(ui->viewMosquittoPass, &QPushButton::toggled, this, [this](bool shown) {
        ui->mosquittoPass->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });

    // The data-share password widgets start hidden; setNetworkingMode shows them for the Data
    // Share mode.
    for (QWidget* w : {static_cast<QWidget*>(ui->passLbl), static_cast<QWidget*>(ui->passInfoBtn),
                       static_cast<QWidget*>(ui->passInput), static_cast<QWidget*>(ui->saveSFTPPassCheckBox),
                       static_cast<QWidget*>(ui->viewPass)})
        w->hide();
}

ConfigNetworkSettings::~ConfigNetworkSettings() {
    delete ui;
}

// Stores the column and connects by signature strings, so a wrong signature is only reported when
// this runs.
void ConfigNetworkSettings::setupWidget(QWidget* widget, int column, const char* signal, const char* slot) {
    widget->setProperty(kColumn, column);
    connect(widget, signal, this, slot);
}

void ConfigNetworkSettings::setModel(ConfigTreeModel* newModel) {
    // A null model is ignored and the current one stays in place.
    if (!newModel)
        return;
    disconnect(newModel, qOverload<>(&ConfigTreeModel::dataChanged), this, &ConfigNetworkSettings::updateData);
    model = newModel;
    // Any change in the model, including one made from outside this widget, refreshes the widgets
    // through updateData.
    connect(model, qOverload<>(&ConfigTreeModel::dataChanged), this, &ConfigNetworkSettings::updateData);
}

void ConfigNetworkSettings::writeNetwork(int column, const QVariant& value) {
    // While the write runs, updateData returns at once. Otherwise, a dataChanged emitted during
    // the write would rewrite the field the user is typing in.
    updating = true;
    model->setData(model->getNetworkIndex(column), value, Qt::DisplayRole);
    updating = false;
}

void ConfigNetworkSettings::setData(const QVariant& value) {
    if (!model)
        return;
    const QObject* source = sender();
    if (!source)
        return;
    bool ok = false;
    // A sender without the column property fails the toInt check and writes nothing.
    const int column = source->property(kColumn).toInt(&ok);
    if (!ok)
        return;
    writeNetwork(column, value);
    emit changesMade();
}

// The typed overloads only wrap the value so that each widget signal has a slot of matching
// signature.
void ConfigNetworkSettings::setData(int value) {
    setData(QVariant(value));
}

void ConfigNetworkSettings::setData(const QString& value) {
    setData(QVariant(value));
}

void ConfigNetworkSettings::setData(bool value) {
    setData(QVariant(value));
}

// Every widget that writes to the model is listed, so refreshing them cannot reach setData or the
// other handlers.
void ConfigNetworkSettings::blockSignals(bool block) {
    // The groups and the bandwidth value are blocked too, so a refresh never reads as a user edit.
    const QList<QObject*> widgets{ui->modeSelection,      ui->netIPAddrInput,       ui->netMaskInput,
                                  ui->gatewayInput,       ui->passInput,            ui->saveSFTPPassCheckBox,
                                  ui->nameserverList,     ui->fileXferMethod,       ui->fileXferURL,
                                  ui->fileXferUser,       ui->ssh_key_view,         ui->saveSshKeyCheckBox,
                                  ui->mosquittoURL,       ui->mosquittoUser,        ui->mosquittoPass,
                                  ui->mosquittoPassCheckBox, ui->fileXferGrpBox,    ui->mosquittoGrpBox,
                                  ui->bandwidthControl,   ui->rsyncLimit};
    for (QObject* w : widgets)
        w->blockSignals(block);
}

void ConfigNetworkSettings::updateData() {
    // Skips refreshes triggered by this widget's own writes.
    if (!model || updating)
        return;
    auto value = [this](int column) { return model->data(model->getNetworkIndex(column)); };
    blockSignals(true);

    const int modeRow = ui->modeSelection->findData(value(ConfigNetItem::Mode).toInt());
    // An unknown stored mode shows row 0, which the constructor filled with Off.
    ui->modeSelection->setCurrentIndex(modeRow < 0 ? 0 : modeRow);
    // Called by hand because the combo box's signal is blocked here.
    setNetworkingMode(ui->modeSelection->currentIndex());

    ui->netIPAddrInput->setText(value(ConfigNetItem::IpAddress).toString());
    ui->netMaskInput->setText(value(ConfigNetItem::NetMask).toString());
    ui->gatewayInput->setText(value(ConfigNetItem::Gateway).toString());
    ui->passInput->setText(value(ConfigNetItem::DataSharePassword).toString());
    ui->saveSFTPPassCheckBox->setChecked(value(ConfigNetItem::KeepDataSharePassword).toBool());

    // The list is rebuilt from the model on every refresh, with editable rows and the last row
    // current.
    ui->nameserverList->clear();
    for (const QString& server : value(ConfigNetItem::NameServers).toStringList()) {
        auto* item = new QListWidgetItem(server);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        ui->nameserverList->addItem(item);
    }
    ui->nameserverList->setCurrentRow(ui->nameserverList->count() - 1);

    ui->fileXferGrpBox->setChecked(value(ConfigNetItem::FileTransferEnabled).toBool());
    ui->fileXferMethod->setCurrentIndex(value(ConfigNetItem::FileTransferMethod).toInt());
    ui->fileXferURL->setText(value(ConfigNetItem::ServerUrl).toString());
    ui->fileXferUser->setText(value(ConfigNetItem::UserName).toString());

    // The whole key: a cut view would write the cut text back at the next edit.
    const QString key = value(ConfigNetItem::SshKey).toString();
    // The text is only replaced when it differs, so a refresh leaves the view's cursor and scroll
    // position alone.
    if (ui->ssh_key_view->toPlainText() != key) {
        ui->ssh_key_view->setPlainText(key);
        ui->ssh_key_view->moveCursor(QTextCursor::End);
    }

    ui->saveSshKeyCheckBox->setChecked(value(ConfigNetItem::KeepSshKey).toBool());
    ui->mosquittoGrpBox->setChecked(value(ConfigNetItem::MqttEnabled).toBool());
    ui->mosquittoURL->setText(value(ConfigNetItem::MqttUrl).toString());
    ui->mosquittoUser->setText(value(ConfigNetItem::MqttUserName).toString());
    ui->mosquittoPass->setText(value(ConfigNetItem::MqttPassword).toString());
    ui->mosquittoPassCheckBox->setChecked(value(ConfigNetItem::KeepMqttPassword).toBool());
    ui->bandwidthControl->setChecked(value(ConfigNetItem::RsyncLimitEnabled).toBool());
    ui->rsyncLimit->setValue(value(ConfigNetItem::RsyncLimit).toInt());

    const int technique = model->data(model->getMetaIndex(ConfigMetaItem::SurveyTechnique)).toInt();
    QString reason;
    if (technique == kTdem)
        reason = tr("Disabled for TDEM");
    else if (technique == kCsamt)
        reason = tr("Disabled for CSAMT");
    if (!reason.isEmpty()) {
        // Rows 1 to 3, which the constructor filled with Auto (DHCP), Static and Live Tool, are
        // made unselectable and given the reason as a tooltip. Off and Data Share stay available.
        if (auto* items = qobject_cast<QStandardItemModel*>(ui->modeSelection->model())) {
            for (int row : {1, 2, 3}) {
                QStandardItem* item = items->item(row);
                item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
                item->setToolTip(reason);
            }
        }
    }
    blockSignals(false);
}

void ConfigNetworkSettings::setNetworkingMode(int modeIdx) {
    // Everything is disabled first and then enabled per mode. DHCP enables file transfer and
    // remote control; Static also enables the address fields and name servers; Data Share enables
    // the address and password widgets. Off and Live Tool leave everything disabled.
    const QList<QWidget*> addressWidgets{ui->netIPAddrLbl, ui->netIPAddrInput, ui->netMaskLbl,
                                         ui->netMaskInput, ui->gatewayLbl,     ui->gatewayInput};
    const QList<QWidget*> passWidgets{ui->passLbl, ui->passInput, ui->passInfoBtn, ui->viewPass,
                                      ui->saveSFTPPassCheckBox};
    for (QWidget* w : addressWidgets + passWidgets)
        w->setEnabled(false);
    ui->nameservers_GrpBox->setEnabled(false);
    ui->fileXferGrpBox->setEnabled(false);
    ui->mosquittoGrpBox->setEnabled(false);

    switch (ui->modeSelection->currentData().toInt()) {
    case ConfigNetItem::AutoDhcp:
        ui->fileXferGrpBox->setEnabled(true);
        ui->mosquittoGrpBox->setEnabled(true);
        break;
    case ConfigNetItem::Static:
        for (QWidget* w : addressWidgets)
            w->setEnabled(true);
        ui->nameservers_GrpBox->setEnabled(true);
        ui->fileXferGrpBox->setEnabled(true);
        ui->mosquittoGrpBox->setEnabled(true);
        break;
    case ConfigNetItem::DataShare:
        for (QWidget* w : addressWidgets + passWidgets)
            w->setEnabled(true);
        break;
    default:
        break;
    }
    // The password widgets are only visible in Data Share mode.
    for (QWidget* w : passWidgets)
        w->setVisible(modeIdx == ConfigNetItem::DataShare);
}

void ConfigNetworkSettings::addNameserver() {
    const QString typed = ui->nameserverInput->text();
    // Input that is empty or only spaces is ignored, but focus still returns to the entry field.
    if (model && !typed.trimmed().isEmpty()) {
        auto* item = new QListWidgetItem(typed);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        {
            // The list and the model are both updated by hand, each with its signals blocked. This
            // stops itemChanged from calling nameserverEdited and stops dataChanged from
            // rebuilding the list. For example, ["ns1"] plus "ns2" becomes ["ns1", "ns2"] in both.
            const QSignalBlocker listBlocker(ui->nameserverList);
            ui->nameserverList->addItem(item);
        }
        QStringList servers = model->data(model->getNetworkIndex(ConfigNetItem::NameServers)).toStringList();
        servers.append(typed);
        {
            const QSignalBlocker modelBlocker(model);
            model->setData(model->getNetworkIndex(ConfigNetItem::NameServers), servers, Qt::DisplayRole);
        }
        ui->nameserverList->setCurrentRow(ui->nameserverList->count() - 1);
        ui->nameserverInput->clear();
        emit changesMade();
    }
    ui->nameserverInput->setFocus();
}

void ConfigNetworkSettings::removeNameserver() {
    if (!model)
        return;
    QStringList servers = model->data(model->getNetworkIndex(ConfigNetItem::NameServers)).toStringList();
    const int row = ui->nameserverList->currentRow();
    if (row >= 0) {
        // The row is removed from the list and the model at the same position, so both keep the
        // same order.
        delete ui->nameserverList->takeItem(row);
        if (row < servers.size())
            servers.removeAt(row);
    }
    {
        const QSignalBlocker modelBlocker(model);
        // The list is written back and changesMade is emitted even when no row was current and
        // nothing was removed.
        model->setData(model->getNetworkIndex(ConfigNetItem::NameServers), servers, Qt::DisplayRole);
    }
    emit changesMade();
}

// An in-place edit of a row writes the whole list as shown.
void ConfigNetworkSettings::nameserverEdited() {
    if (!model)
        return;
    // The list is read as shown. An edit that leaves the text unchanged matches the model and
    // writes nothing.
    QStringList servers;
    for (int row = 0; row < ui->nameserverList->count(); ++row)
        servers.append(ui->nameserverList->item(row)->text());
    if (servers == model->data(model->getNetworkIndex(ConfigNetItem::NameServers)).toStringList())
        return;
    writeNetwork(ConfigNetItem::NameServers, servers);
    emit changesMade();
}

void ConfigNetworkSettings::fetchSSHkey() {
    // Errors are shown through the shared presenter rather than thrown.
    auto openError = [this](const QString& text) {
        QMessageBox box(QMessageBox::Critical, tr("Open Error"), text, QMessageBox::Ok, this);
        VtExceptionHandler::presenter()->execBox(box);
    };
    QString path;
    try {
        path = VtFileDialog::getOpenFileName(QStringLiteral("ConfigNetworkSettings"), this, tr("Select SSH Key"),
                                             QString(), QString());
    } catch (const VtException& e) {
        // The dialog refuses a file it cannot read; a slot must not let that escape.
        openError(QString::fromStdString(e.what()));
        return;
    }
    // An empty path means the dialog was cancelled.
    if (path.trimmed().isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        openError(tr("Unable to open file %1").arg(path));
        return;
    }
    // Far above any SSH key; a larger file is something else and is not read whole.
    QByteArray bytes = file.read(kMaxKeyFileBytes + 1);
    if (bytes.size() > kMaxKeyFileBytes) {
        openError(tr("The file %1 is larger than %2 KiB and cannot be an SSH key.")
                      .arg(path)
                      .arg(kMaxKeyFileBytes / 1024));
        return;
    }
    // Everything from the first NUL byte onwards is dropped, so a binary file keeps only the text
    // before it.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    ui->ssh_key_view->setPlainText(QString::fromUtf8(bytes));
    // setPlainText already triggers saveSSHkey through textChanged. The equality check in
    // saveSSHkey turns this second call into a no-op.
    saveSSHkey();
}

// Only user edits and loaded files reach here: a refresh blocks the view's signals.
void ConfigNetworkSettings::saveSSHkey() {
    if (!model)
        return;
    const QString key = ui->ssh_key_view->toPlainText();
    // Writing only real changes keeps changesMade from firing when the text already matches the
    // model.
    if (key == model->data(model->getNetworkIndex(ConfigNetItem::SshKey)).toString())
        return;
    writeNetwork(ConfigNetItem::SshKey, key);
    emit changesMade();
}

int ConfigNetworkSettings::modeToConfigNetItem(const QString& mode) {
    // The comparison is case-sensitive: "DHCP" maps to Off.
    if (mode == QLatin1String("dhcp"))
        return ConfigNetItem::AutoDhcp;
    if (mode == QLatin1String("static"))
        return ConfigNetItem::Static;
    return ConfigNetItem::Off;
}

void ConfigNetworkSettings::loadNetworkConfig() {
    if (!model)
        return;
    QSettings settings;
    settings.beginGroup(QStringLiteral("network"));
    // With nothing stored under "network", the model keeps its current values.
    if (settings.childKeys().isEmpty())
        return;

    auto set = [this](int column, const QVariant& value) {
        model->setData(model->getNetworkIndex(column), value, Qt::DisplayRole);
    };
    {
        // The model's signals are blocked so that each value written does not trigger a separate
        // refresh.
        const QSignalBlocker modelBlocker(model);
        set(ConfigNetItem::Mode, settings.value("netMode", 0).toInt());
        set(ConfigNetItem::IpAddress, settings.value("ipaddr").toString());
        set(ConfigNetItem::NetMask, settings.value("netmask").toString());
        set(ConfigNetItem::Gateway, settings.value("gateway").toString());
        set(ConfigNetItem::DataSharePassword, decipherStored(settings.value("password").toString(), "data-share password"));
        set(ConfigNetItem::KeepDataSharePassword, settings.value("savePassword", false).toBool());
        set(ConfigNetItem::NameServers, settings.value("nameserver").toStringList());

        // These groups sit inside "network", so the keys are read as network/fileTransfer/… and
        // network/mqtt/….
        settings.beginGroup(QStringLiteral("fileTransfer"));
        const bool transfer = settings.value("enabled", false).toBool();
        set(ConfigNetItem::FileTransferEnabled, transfer);
        // The transfer and remote-control details are only read when their section is enabled;
        // otherwise the model keeps its current values for them.
        if (transfer) {
            set(ConfigNetItem::FileTransferMethod, settings.value("method").toString() == QLatin1String("rsync") ? 0 : 1);
            set(ConfigNetItem::ServerUrl, settings.value("url").toString());
            set(ConfigNetItem::UserName, settings.value("username").toString());
            set(ConfigNetItem::SshKey, decipherStored(settings.value("sshKey").toString(), "SSH key"));
            set(ConfigNetItem::KeepSshKey, settings.value("saveSshKey", false).toBool());
            set(ConfigNetItem::RsyncLimitEnabled, settings.value("rsyncLimitEnabled", false).toBool());
            set(ConfigNetItem::RsyncLimit, settings.value("rsyncLimitValue", 0).toInt());
        }
        settings.endGroup();

        settings.beginGroup(QStringLiteral("mqtt"));
        const bool mqtt = settings.value("enabled", false).toBool();
        set(ConfigNetItem::MqttEnabled, mqtt);
        if (mqtt) {
            set(ConfigNetItem::MqttUrl, settings.value("url").toString());
            set(ConfigNetItem::MqttUserName, settings.value("mosquittoUsername").toString());
            set(ConfigNetItem::MqttPassword,
                decipherStored(settings.value("mosquittoPassword").toString(), "remote-control password"));
            set(ConfigNetItem::KeepMqttPassword, settings.value("saveMosquittoPass", false).toBool());
        }
        settings.endGroup();
    }
    update();
}
