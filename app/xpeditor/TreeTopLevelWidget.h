#pragma once

#include <QString>
#include <QWidget>

// The header row of one mask list in the workbench manager: its title, for the robust list an
// information button, and a button that creates a new mask of the list's kind.
class TreeTopLevelWidget : public QWidget {
    Q_OBJECT
public:
    TreeTopLevelWidget(QString title, bool showInfo, QWidget* parent = nullptr);

signals:
    void newMaskBtnPressed();
};
