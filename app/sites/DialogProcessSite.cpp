#include "sites/DialogProcessSite.h"

#include "sites/ProcessSite.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

DialogProcessSite::DialogProcessSite(TabMode mode, QWidget* parent) : QWidget(parent), m_mode(mode) {
    m_name = new QLineEdit(this);
    m_status = new QComboBox(this);
    m_status->addItem(tr("Unapproved"), int(ITEM_UNAPPROVED));
    m_status->addItem(tr("Approved"), int(ITEM_APPROVED));
    m_status->addItem(tr("Rejected"), int(ITEM_REJECTED));
    m_notes = new QPlainTextEdit(this);
    m_save = new QPushButton(tr("Save"), this);
    m_metadata = new QPushButton(tr("Metadata"), this);
    m_delete = new QPushButton(tr("Delete"), this);

    auto* form = new QFormLayout;
    form->addRow(tr("Name:"), m_name);
    form->addRow(tr("Status:"), m_status);
    form->addRow(tr("Notes:"), m_notes);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_save);
    buttons->addWidget(m_metadata);
    buttons->addWidget(m_delete);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(m_save, &QPushButton::clicked, this, [this] {
        emit itemStateChanged({m_siteId, m_workbench}, ItemStatus(m_status->currentData().toInt()),
                              m_name->text(), m_notes->toPlainText());
    });
    connect(m_metadata, &QPushButton::clicked, this, [this] { emit viewMetaData(m_siteId); });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        if (m_inProgress)
            emit siteCanceled(m_siteId);
        else
            emit itemDeleted({m_siteId, m_workbench});
    });
    clearFields();
}

void DialogProcessSite::setSite(QSharedPointer<ProcessSite> site, bool inProgress) {
    if (!site)
        return;
    m_siteId = site->getUuid();
    m_workbench = 0;
    m_inProgress = inProgress;
    m_name->setText(site->getSiteName());
    m_status->setCurrentIndex(m_status->findData(int(site->getStatus())));
    m_notes->setPlainText(site->getNotes());
    setEnabled(true);
    showProgressState();
}

void DialogProcessSite::showProgressState() {
    m_delete->setText(m_inProgress ? tr("Cancel") : tr("Delete"));
    m_delete->setToolTip(m_inProgress ? tr("Cancel the process") : tr("Delete this site"));
    for (QWidget* w : std::initializer_list<QWidget*>{m_name, m_status, m_notes, m_save, m_metadata})
        w->setEnabled(!m_inProgress);
}

void DialogProcessSite::clearFields() {
    m_siteId.clear();
    m_inProgress = false;
    m_name->clear();
    m_status->setCurrentIndex(0);
    m_notes->clear();
    showProgressState();
    setEnabled(false);
}

void DialogProcessSite::siteFinishedProcess(const QString& id) {
    if (!m_inProgress || id != m_siteId)
        return;
    m_inProgress = false;
    showProgressState();
}
