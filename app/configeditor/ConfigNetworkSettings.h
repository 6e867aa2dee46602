#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>

class ConfigTreeModel;

namespace Ui {
class ConfigNetworkSettings;
}

// The network page of the configuration editor: a view and editor of the configuration's
// network node (mode, addresses, name servers, file-transfer and remote-control servers).
// Each editing widget names its network column in the dynamic property "column".
class ConfigNetworkSettings : public QWidget {
    Q_OBJECT
public:
    explicit ConfigNetworkSettings(QWidget* parent = nullptr);
    ~ConfigNetworkSettings() override;

    void setModel(ConfigTreeModel* model);
    // Blocks or unblocks the signals of the editing widgets a refresh writes to.
    void blockSignals(bool block);
    // Copies the last saved network settings from the settings store into the model.
    void loadNetworkConfig();

    static int modeToConfigNetItem(const QString& mode);

public slots:
    void updateData();
    void setData(const QVariant& value);
    void setData(int value);
    void setData(const QString& value);
    void setData(bool value);
    void setNetworkingMode(int modeIdx);
    void addNameserver();
    void removeNameserver();
    void fetchSSHkey();
    void saveSSHkey();

signals:
    void changesMade();

private:
    void setupWidget(QWidget* widget, int column, const char* signal, const char* slot);
    void writeNetwork(int column, const QVariant& value);
    void nameserverEdited();

    Ui::ConfigNetworkSettings* ui;
    ConfigTreeModel* model = nullptr;
    bool updating = false;
};
