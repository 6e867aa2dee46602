#include "windows/EntryWindow.h"

#include "ui_EntryWindow.h"

#include <QCoreApplication>

EntryWindow::EntryWindow(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::EntryWindow>()) {
    ui->setupUi(this);
    ui->labelVersionInfo->setText(QCoreApplication::applicationVersion());
    connect(ui->pushButtonExit, &QPushButton::clicked, this, &QWidget::close);
}

EntryWindow::~EntryWindow() = default;
