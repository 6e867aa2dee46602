#pragma once

#include "receiverconfig/DecimationProxyModel.h"

#include <QDialog>

class ConfigTreeModel;
namespace Ui {
class WNConfigDlg;
}

// The whole editor of a white-noise configuration: one sensor model on every magnetic
// channel, one decimation scheme, the survey texts; "Save" fills the model and writes
// "config.json".
class WNConfigDlg : public QDialog {
    Q_OBJECT
public:
    WNConfigDlg(ConfigTreeModel* model, QWidget* parent = nullptr);
    ~WNConfigDlg() override;

    // Writes the dialog's choices into the configuration.
    void populateModel();

public slots:
    // Fills the model, writes the file, then closes. A writer error is shown and leaves the
    // dialog open with the model already filled.
    void saveConfig();
    // Card space per hour and the scheme's description for a row of the scheme list.
    void dataDensityChanged(int index);

private:
    Ui::WNConfigDlg* ui;
    ConfigTreeModel* model;
    DecimationProxyModel decProxy;
};
