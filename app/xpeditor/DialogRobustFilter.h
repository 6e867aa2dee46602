#pragma once

#include "vtlib/engine/RobustMetadata.h"

#include <QDialog>

#include <memory>

namespace Ui {
class DialogRobustFilter;
}

// Asks for the settings of a new robust filter with the project settings' robust form.
class DialogRobustFilter : public QDialog {
    Q_OBJECT
public:
    explicit DialogRobustFilter(QWidget* parent = nullptr);
    ~DialogRobustFilter() override;

    RobustMetadata getMetadata() const;

private:
    std::unique_ptr<Ui::DialogRobustFilter> ui;
};
