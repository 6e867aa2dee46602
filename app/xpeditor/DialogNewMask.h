#pragma once

#include "common/MPMaskRange.h"

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class DialogNewMask;
}

// Creates a magnitude/phase mask: its name and optional global limits per curve. The dialog
// works in degrees; the ranges it hands out hold phases in radians, as the mask model does.
// The limit values are remembered per settings group.
class DialogNewMask : public QDialog {
    Q_OBJECT
public:
    DialogNewMask(QString name, QString settingsGroup, QWidget* parent = nullptr);
    ~DialogNewMask() override;

    QString getAcceptedName() const;
    bool isXYThresholdEnabled() const;
    bool isYXThresholdEnabled() const;
    MPMaskRange getXYRange() const;
    MPMaskRange getYXRange() const;

public slots:
    void accept() override;
    void resetSettings();

private:
    void loadSettings();
    void saveSettings();

    QString m_settingsGroup;
    std::unique_ptr<Ui::DialogNewMask> ui;
};
