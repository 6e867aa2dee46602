#pragma once

#include "sites/SiteFingerprint.h"

#include <QDialog>

class QCloseEvent;
class StackRejectionModel;

// The closing of a stack editor, CSAMT or TDEM: however it closes (Escape, the close button,
// close()), it hides, writes the site's stack-mask file and reports the workbench it opened with
// and the current one through editorClosing, once. A failed save is told once control is back in
// the event loop: the receiver may wait for a result in a nested loop, or be a tab going away.
// Destroying an editor saves nothing; its owner closes it first.
class StackRejectionDialogBase : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

    void done(int result) override;

signals:
    void editorClosing(SiteFingerprint initActiveFp, SiteFingerprint curActiveFp);

protected:
    void closeEvent(QCloseEvent* event) override;

    // Set by the editor's constructor: the workbench it opened with and the site's model it edits.
    SiteFingerprint m_initFp;
    StackRejectionModel* m_model = nullptr;

private:
    void finishEditing();

    bool m_finished = false;
};
