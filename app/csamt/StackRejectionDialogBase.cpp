#include "csamt/StackRejectionDialogBase.h"

#include "csamt/StackRejectionModel.h"

#include <QCloseEvent>

void StackRejectionDialogBase::done(int result) {
    QDialog::done(result);
    finishEditing();
}

void StackRejectionDialogBase::closeEvent(QCloseEvent* event) {
    // A shown editor is rejected here, which finishes it; a hidden one is finished below.
    QDialog::closeEvent(event);
    if (event->isAccepted())
        finishEditing();
}

void StackRejectionDialogBase::finishEditing() {
    if (m_finished || !m_model)
        return;
    m_finished = true;
    m_model->save(StackRejectionModel::ReportLater);
    emit editorClosing(m_initFp, {m_initFp.siteId, m_model->getCurrentWBID()});
}
