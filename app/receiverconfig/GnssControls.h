#pragma once

#include <QWidget>

class ConfigTreeModel;
namespace Ui {
class GnssControls;
}

// The constellations the receiver's GNSS module uses, written straight into the bound
// configuration's meta columns (1 = on). It does not watch the model: other changes show after
// the next setModel or loadSettings.
class GnssControls : public QWidget {
    Q_OBJECT
public:
    explicit GnssControls(QWidget* parent = nullptr);
    ~GnssControls() override;

    // Binds the configuration and shows its values.
    void setModel(ConfigTreeModel* model);
    void loadSettings();
    // Writes `value` to the meta column when a model is bound.
    void setGNSSValue(int column, int value);

private:
    Ui::GnssControls* ui;
    ConfigTreeModel* model = nullptr;
};
