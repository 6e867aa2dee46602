#pragma once

#include "plots/OutputMode.h"
#include "plots/PhaseUnit.h"

#include <QDialog>
#include <QStringList>

#include <memory>

namespace Ui {
class DialogNewWorkbench;
}

// Asks for the name, output parameter and rotation of a new workbench; refuses a name that is
// already taken, and offers "&Create" only while the name is a valid file name.
class DialogNewWorkbench : public QDialog {
    Q_OBJECT
public:
    DialogNewWorkbench(const QString& name, QStringList names, bool tipperOffered, PhaseUnit unit,
                       QWidget* parent = nullptr);
    ~DialogNewWorkbench() override;

    QString getWorkbenchName() const;
    OutputMode getOutputMode() const;
    // 0 for Impedance and for the strike angle; else the angle in the dialog's unit.
    double getRotation() const;
    int getRotationType() const;

public slots:
    void parameterToEditChanged(int idx);
    void rotationTypeChanged(int idx);
    void accept() override;

private:
    void updateCreateButton();

    std::unique_ptr<Ui::DialogNewWorkbench> ui;
    QStringList m_names;
};
