#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class DialogAbout;
}

// Which program this is and which versions of it and of its processing library run.
// Callers run it modally; the window's close control and Escape close it.
class DialogAbout : public QDialog {
    Q_OBJECT
public:
    explicit DialogAbout(QWidget* parent = nullptr);
    ~DialogAbout() override;

    // "<application version> (Zavivod ver: <library version>)".
    static QString versionText();
    QString shownVersion() const;

private:
    Ui::DialogAbout* ui;
};
