#pragma once

#include "calibration/SensorModel.h"
#include "receiverconfig/ConfigJsonFileIO.h"

#include <QDialog>
#include <QMap>
#include <QStringList>

class ChanMetadata;
class ConfigTreeModel;
class SensorProxyModel;

namespace Ui {
class SensorCalConfigDlg;
}

// "Sensor configuration": a receiver configuration for calibrating magnetic sensors, one row
// per magnetic channel (on, sensor type, serial), checked for missing and repeated serials
// and written to "config.json". Edits the caller's model.
class SensorCalConfigDlg : public QDialog {
    Q_OBJECT
public:
    SensorCalConfigDlg(ConfigTreeModel* model, QWidget* parent = nullptr);
    ~SensorCalConfigDlg() override;

    void prepHeader(const QStringList& headers);
    ChanMetadata* createNewChan(int number);
    const QMap<QString, ChanMetadata*>& channelRows() const { return rows; }
    // "H1", "H1 and H2", "H1, H2, and H3": sorted tags as the warnings name them.
    static QString tagList(QStringList tags);

    // The card space the save checks; empty: the volume's own figures. Tests give a card.
    std::function<ConfigJsonFileIO::VolumeSpace(const QString& folder)> volumeSpace;

public slots:
    void validateConfiguration();
    void saveConfig();
    void loadConfig();

private:
    void clearRows();

    Ui::SensorCalConfigDlg* ui;
    SensorModel sensorModel;
    SensorProxyModel* sensorList = nullptr;
    ConfigTreeModel* model = nullptr;
    QMap<QString, ChanMetadata*> rows;
};
