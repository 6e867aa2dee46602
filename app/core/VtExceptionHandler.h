#pragma once

#include "vtlib/base/VtExceptionType.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <atomic>

class MessageBoxPresenter;

Q_DECLARE_METATYPE(VtExceptionType)

// The one error reporter of the program: shows an error in a modal box on the GUI thread, whatever
// thread reported it, writes every report to the session log, and lets a worker ask the user a
// two-button question.
class VtExceptionHandler : public QObject {
    Q_OBJECT

public:
    static VtExceptionHandler* getInstance();
    ~VtExceptionHandler() override;

    // Replaces the box presenter (not owned); null restores the modal message boxes.
    static void setPresenter(MessageBoxPresenter* presenter);
    static MessageBoxPresenter* presenter();

    // Asks from a worker thread and waits for the answer. Unlike the blocking showErrorToUser, the
    // wait ends as soon as `abandon` is set (answered as the reject button), so a thread that is
    // being stopped never holds up the GUI thread that waits for it.
    bool askFromWorker(const QString& title, const QString& text, const QString& acceptBtnText,
                       const QString& rejectBtnText, const std::atomic<bool>& abandon);

signals:
    void pushMessage(QString message, QString detailedText, VtExceptionType type);
    // Emitted on a worker thread only: it blocks until the user has answered on the GUI thread.
    void showErrorToUser(QString message, QString detailedText, bool* accepted, QString acceptBtnText,
                         QString rejectBtnText);

public slots:
    void showError(QString message, QString detailedText, VtExceptionType type);
    void writeError(QString output, QString projectID = QString());
    void displayErr(QString message, QString detailedText, VtExceptionType type);
    void getUserResponse(QString message, QString detailedText, bool* accepted,
                         QString acceptBtnText = QString(), QString rejectBtnText = QString());

private:
    VtExceptionHandler();

    static VtExceptionHandler* singleton;
    // True until the "Log File Error" box has been queued once.
    std::atomic<bool> m_logErrorPending{true};
};
