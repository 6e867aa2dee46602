/*
 * Stands in for the user during tests. On construction it installs itself as VtExceptionHandler's
 * presenter, and on destruction it restores the one it replaced, so nested instances must end in
 * reverse order, as stack objects do. Every error, question and log-file box is recorded with its
 * thread. Questions call an optional hook and then return the scripted answer.
 */
#pragma once

#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"

#include <QCoreApplication>
#include <QThread>
#include <QVector>

#include <functional>

// Stands in for the user: records every box the error reporter shows and answers questions.
class RecordingPresenter : public MessageBoxPresenter {
public:
    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        // True when the box was raised on the application's main thread.
        bool onGuiThread;
    };

    RecordingPresenter() : m_previous(VtExceptionHandler::presenter()) {
        VtExceptionHandler::setPresenter(this);
    }
    ~RecordingPresenter() override { VtExceptionHandler::setPresenter(m_previous); }

    void showError(const QString& title, const QString& text, QMessageBox::Icon icon) override {
        errors.append({title, text, icon, onGui()});
    }
    // The two button labels are ignored. The hook runs before the answer is returned, so it can
    // act while the question is still open.
    bool askQuestion(const QString& title, const QString& text, const QString&, const QString&) override {
        questions.append({title, text, QMessageBox::Critical, onGui()});
        if (onQuestion)
            onQuestion();
        return answer;
    }
    void showLogFileError(const QString& title, const QString& text) override {
        logFileErrors.append({title, text, QMessageBox::Warning, onGui()});
    }

    QVector<Box> errors;
    QVector<Box> questions;
    QVector<Box> logFileErrors;
    // False by default, so an unscripted question takes the cancel path.
    bool answer = false;
    std::function<void()> onQuestion;

private:
    MessageBoxPresenter* m_previous;

    static bool onGui() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }
};
