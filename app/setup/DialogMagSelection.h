#pragma once

#include <QDialog>
#include <QList>
#include <QPersistentModelIndex>
#include <QString>

class QAbstractItemModel;
namespace Ui {
class DialogMagSelection;
}

// Picks by hand the magnetic channels of one recording that serve as the two horizontal
// components (optionally Hz) and the azimuth that goes with them.
class DialogMagSelection : public QDialog {
    Q_OBJECT
public:
    DialogMagSelection(QAbstractItemModel* model, QPersistentModelIndex recording, QWidget* parent = nullptr);
    ~DialogMagSelection() override;

    void populateComboBoxes();
    // Names of the two mandatory channels, e.g. "Rx" and "Ry" for a remote reference.
    void setChannelLabels(const QString& a, const QString& b);
    void setHzEnabled(bool enabled);
    void hideAzimuthSelection();
    // Hz candidates from any recording, replacing this recording's channels.
    void setHzComboChannels(QList<QPersistentModelIndex> channels);

    QString getHx() const;
    QString getHy() const;
    QString getHz() const;
    bool getHzIsSelected() const;
    QPersistentModelIndex getHzChanIndex() const;
    double getAzimuth() const;

public slots:
    void checkSelection();

private:
    QString entryText(const QModelIndex& recording, const QString& tag) const;
    void showWarning(const QString& text);

    Ui::DialogMagSelection* ui;
    QAbstractItemModel* m_model;
    QPersistentModelIndex m_recording;
    QString m_mandatory;
    int m_magneticCount = 0;
};
