#pragma once

#include "projectsettings/RobustMetadataMetaType.h"

#include <QWidget>

#include <memory>

class RobustModel;

namespace Ui {
class RobustSetupWidget;
}

// Edits one robust setting: its name, rule, attack and share of cross powers to reject.
// While the name is still the name of the chosen rule, choosing another rule renames it.
class RobustSetupWidget : public QWidget {
    Q_OBJECT
public:
    explicit RobustSetupWidget(QWidget* parent = nullptr);
    ~RobustSetupWidget() override;

    RobustMetadata getMetadata() const;
    // Shows a setting without emitting dataChanged.
    void setMetadata(RobustMetadata setting);

    bool hasCustomName() const { return customName; }

    // Whole percent shown for a fraction; rounded so that a stored 0.29 shows 29 % again.
    static int percentFromRatio(double ratio);

signals:
    void dataChanged();

public slots:
    void textEdited();
    void comboIndexChanged(int index);

private:
    std::unique_ptr<Ui::RobustSetupWidget> ui;
    RobustModel* robustModel;
    bool customName = false;
};
