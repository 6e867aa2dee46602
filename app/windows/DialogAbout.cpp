/*
 * Fills the about window's version label with the application's version and its processing
 * library's version, and deletes the generated form when the window is destroyed.
 */
#include "windows/DialogAbout.h"

#include "ui_DialogAbout.h"

#include "vtlib/base/VtUtils.h"

#include <QCoreApplication>

DialogAbout::DialogAbout(QWidget* parent) : QDialog(parent), ui(new Ui::DialogAbout) {
    ui->setupUi(this);
    ui->labelVersion->setText(versionText());
}

DialogAbout::~DialogAbout() {
    delete ui;
}

QString DialogAbout::versionText() {
    return QCoreApplication::applicationVersion() +
           " (Zavivod ver: " + QString::fromStdString(getZavivodVersion()) + ")";
}

QString DialogAbout::shownVersion() const {
    return ui->labelVersion->text();
}
