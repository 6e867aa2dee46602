#pragma once

#include <QDialog>
#include <QPersistentModelIndex>

#include <memory>

namespace Ui {
class TdemEditStationWidget;
}

// "Edit Station" of one TDEM magnetic channel: station name, and the sensor's distance and
// azimuth from the receiver. Save writes the three values into the channel row.
class TdemEditStationWidget : public QDialog {
    Q_OBJECT
public:
    TdemEditStationWidget(const QPersistentModelIndex& channel, QWidget* parent = nullptr);
    ~TdemEditStationWidget() override;

public slots:
    void accept() override;

private:
    std::unique_ptr<Ui::TdemEditStationWidget> ui;
    QPersistentModelIndex channel;
};
