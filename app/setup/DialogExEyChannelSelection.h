#pragma once

#include <QDialog>
#include <QString>

class QAbstractButton;
class QButtonGroup;
class QDataWidgetMapper;
class ProcSetupProxyModel;
namespace Ui {
class DialogExEyChannelSelection;
}

// Picks by hand which electric channels of one recording serve as Ex and Ey.
class DialogExEyChannelSelection : public QDialog {
    Q_OBJECT
public:
    explicit DialogExEyChannelSelection(QWidget* parent = nullptr);
    ~DialogExEyChannelSelection() override;

    // Shows the buttons of the channels the recording at `row` has; call before running.
    void setRow(ProcSetupProxyModel* model, int row);
    // Keeps these two channels out of both columns.
    void disableChannels(QString ex, QString ey);

public slots:
    void radioButtonChecked(int id);
    QString getSelectedEx();
    QString getSelectedEy();

private:
    static QString tagOf(const QAbstractButton* button);
    void syncColumn(QButtonGroup* opposite, int id);

    Ui::DialogExEyChannelSelection* ui;
    QDataWidgetMapper* mapper = nullptr;
    QString excludedEx;
    QString excludedEy;
};
