/*
 * Installs itself as VtExceptionHandler's presenter on construction and puts the previous one back
 * on destruction, so instances must be destroyed in reverse order of creation. Every box that
 * reaches execBox, showError or showWarning is appended to boxes with its title, text and icon.
 * execBox answers QMessageBox::Ok without showing anything.
 */
#pragma once

#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"

#include <QMessageBox>
#include <QString>
#include <QVector>

// Stands in for the user: records every box the configuration code shows and answers OK.
class BoxRecorder : public MessageBoxPresenter {
public:
    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon;
    };

    BoxRecorder() : m_previous(VtExceptionHandler::presenter()) { VtExceptionHandler::setPresenter(this); }
    ~BoxRecorder() override { VtExceptionHandler::setPresenter(m_previous); }

    int execBox(QMessageBox& box) override {
        boxes.append({box.windowTitle(), box.text(), box.icon()});
        return QMessageBox::Ok;
    }
    void showError(const QString& title, const QString& text, QMessageBox::Icon icon) override {
        boxes.append({title, text, icon});
    }
    void showWarning(QWidget*, const QString& title, const QString& text) override {
        boxes.append({title, text, QMessageBox::Warning});
    }

    QVector<Box> boxes;

private:
    MessageBoxPresenter* m_previous;
};
