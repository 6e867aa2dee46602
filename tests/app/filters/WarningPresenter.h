#pragma once

#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"

#include <QStringList>

// Stands in for the user at the warning boxes: records "title|text" and answers OK.
class WarningPresenter : public MessageBoxPresenter {
public:
    WarningPresenter() : m_previous(VtExceptionHandler::presenter()) { VtExceptionHandler::setPresenter(this); }
    ~WarningPresenter() override { VtExceptionHandler::setPresenter(m_previous); }
    void showWarning(QWidget*, const QString& title, const QString& text) override { warnings << title + "|" + text; }
    QStringList warnings;

private:
    MessageBoxPresenter* m_previous;
};
