#pragma once

#include "filters/FilterData.h"

#include <QDialog>

namespace Ui {
class DialogAdvFilters;
}

// Composes a new processed-site filter or edits a saved one. Each switch enables the controls
// of its row; the three pairs (reference type, reference location, tipper) store both flags
// true while their switch is off. Which radio buttons the user left checked is remembered in
// the settings group "DialogAdvFilters" and preselected in the next new filter.
class DialogAdvFilters : public QDialog {
    Q_OBJECT

public:
    explicit DialogAdvFilters(QWidget* parent);
    DialogAdvFilters(const FilterData& filter, QWidget* parent);
    // Writes the remembered radio buttons, whether accepted or not.
    ~DialogAdvFilters() override;

    FilterData getFilter() const;

    static constexpr const char* SETTINGS_GROUP = "DialogAdvFilters";

public slots:
    // Refuses an empty name (blanks are a name) and stays open.
    void accept() override;
    void checkForLabelStatus();

private:
    void setup();

    Ui::DialogAdvFilters* ui;
};
