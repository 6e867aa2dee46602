/*
 * Builds the site panel and keeps it in step with the site it shows. setSite fills the fields from
 * a ProcessSite and decides which controls are enabled. enterEditMode shows the save bar once the
 * user changes a field. save checks the name and the metadata file, then emits itemStateChanged
 * for the tab to store. m_editState is set to Filling around every fill done by code, so the
 * textChanged and toggled signals that fill raises do not count as user edits. save reads
 * m_saveFailed right after its emit, so only a saveFailed() call made while that signal is
 * delivered turns the result into NotSaved.
 */
#include "sites/DialogProcessSite.h"

#include "common/VeltropUtil.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtConstants.h"
#include "core/VtExceptionHandler.h"
#include "sites/ProcessSite.h"

#include "ui_DialogProcessSite.h"

#include <QAction>
#include <QFileInfo>
#include <QIcon>
#include <QRegExp>

#include <algorithm>

DialogProcessSite::DialogProcessSite(TabMode mode, QWidget* parent)
    : QWidget(parent), ui(new Ui::DialogProcessSite), m_mode(mode) {
    ui->setupUi(this);

    ui->messageSave->setIcon(QIcon(QStringLiteral(":/icons/fugue/pencil--exclamation.png")));
    auto* saveAction = new QAction(QIcon(QStringLiteral(":/icons/fugue/disk.png")), tr("Save"), this);
    auto* cancelAction = new QAction(QIcon(QStringLiteral(":/icons/fugue/cross-circle.png")), tr("Cancel"), this);
    // The save bar's Save and Cancel actions run saveRequested and cancelRequested.
    ui->messageSave->addAction(saveAction, VtMessageWidget::AcceptRole);
    ui->messageSave->addAction(cancelAction, VtMessageWidget::RejectRole);
    connect(saveAction, &QAction::triggered, this, &DialogProcessSite::saveRequested);
    connect(cancelAction, &QAction::triggered, this, &DialogProcessSite::cancelRequested);

    ui->editName->setValidatorToolTip(VALID_NAME_MESSAGE);
    // The same expression is checked again in save(), so a name that reaches the field by other
    // means is still refused.
    ui->editName->setRegExpValidator(QRegExp(VALID_NAME_REGEX, Qt::CaseSensitive));
    const QIcon eye = QIcon::fromTheme(QStringLiteral("eye"), QIcon(QStringLiteral(":/icons/fugue/eye.png")));
    ui->viewMetaData->setIcon(eye);
    ui->buttonEdit->setToolTip(editorToolTip());

    // Any change to the name, the notes or a status choice goes through enterEditMode, which tells
    // the user's edits from fills done by code through m_editState.
    connect(ui->editName, &QLineEdit::textChanged, this, &DialogProcessSite::enterEditMode);
    connect(ui->txtNotes, &QTextEdit::textChanged, this, &DialogProcessSite::enterEditMode);
    for (QRadioButton* radio : {ui->radioApproved, ui->radioUndefined, ui->radioRejected})
        connect(radio, &QRadioButton::toggled, this, &DialogProcessSite::enterEditMode);
    connect(ui->buttonEdit, &QPushButton::clicked, this, &DialogProcessSite::buttonEditClicked);
    connect(ui->buttonDelete, &QPushButton::clicked, this, &DialogProcessSite::buttonDeleteClicked);
    // The site id is read when the button is clicked, so the signal names the site shown at that
    // moment.
    connect(ui->viewMetaData, &QPushButton::clicked, this, [this] { emit viewMetaData(shownSiteId()); });
    connect(ui->viewCoherence, &QPushButton::clicked, this, [this] { emit viewCoherenceClicked(fingerprint()); });

    // The panel stays disabled and in Filling until setSite gives it a site.
    setEnabled(false);
    ui->messageSave->hide();
    m_editState = Filling;

    // These controls are hidden or disabled once, by tab mode. Neither setSite shows them again,
    // although the PNT setSite enables the delete button and updateTextForDelButton changes which
    // fields are enabled.
    switch (m_mode) {
    case TabMT:
        break;
    case TabCSAMT:
        ui->buttonDelete->hide();
        ui->viewCoherence->hide();
        ui->editName->setEnabled(false);
        ui->txtNotes->setEnabled(false);
        break;
    case TabTDEM:
        ui->buttonDelete->hide();
        ui->viewCoherence->hide();
        ui->viewMetaData->hide();
        ui->editName->setEnabled(false);
        ui->txtNotes->setEnabled(false);
        break;
    case TabPNT:
        ui->buttonEdit->hide();
        ui->viewCoherence->hide();
        break;
    }
}

DialogProcessSite::~DialogProcessSite() {
    delete ui;
}

QSize DialogProcessSite::minimumSizeHint() const {
    QSize size = QWidget::minimumSizeHint();
    // Never narrower than the scroll area's own least width, which holds the status choices
    // whole: the layout's cached figure may still be that of the empty panel.
    const QMargins margins = layout()->contentsMargins();
    size.setWidth(std::max(size.width(), ui->scrollArea->minimumSizeHint().width() + margins.left() + margins.right()));
    // The height holds the scroll area's contents whole. For example, contents 300 high, a frame
    // of 1 and margins of 9 and 9 give 300 + 2 + 18 = 320.
    if (const QWidget* contents = ui->scrollArea->widget()) {
        const int whole = contents->minimumSizeHint().expandedTo(contents->minimumSize()).height() +
                          2 * ui->scrollArea->frameWidth() + margins.top() + margins.bottom();
        size.setHeight(std::max(size.height(), whole));
    }
    return size;
}

QString DialogProcessSite::editorToolTip() const {
    // "crosspower" for the MT tab and "stack" for every other mode.
    return tr("Open the %1 editor").arg(m_mode == TabMT ? tr("crosspower") : tr("stack"));
}

SiteFingerprint DialogProcessSite::fingerprint() const {
    return SiteFingerprint{shownSiteId(), m_workbenchId};
}

QString DialogProcessSite::shownSiteId() const {
    // Empty when no site is shown. fingerprint() and the metadata signal then carry an empty id.
    return m_site ? m_site->getUuid() : QString();
}

QPushButton* DialogProcessSite::deleteButton() const {
    return ui->buttonDelete;
}

void DialogProcessSite::populateFieldsFromSite() {
    if (!m_site)
        return;
    ui->editName->setText(m_site->getPanelName());
    ui->txtNotes->setPlainText(m_site->getNotes());
    const int status = m_site->getWorkbenchStatus(m_workbenchId);
    // A status that is neither approved, rejected nor unapproved, such as -1 from a workbench
    // without one, checks Undefined only in PNT mode. Other modes leave the radio that was checked
    // before.
    if (status == ITEM_APPROVED)
        ui->radioApproved->setChecked(true);
    else if (status == ITEM_REJECTED)
        ui->radioRejected->setChecked(true);
    else if (status == ITEM_UNAPPROVED || m_mode == TabPNT)
        ui->radioUndefined->setChecked(true);
}

// The fill runs under Filling, so the save bar does not appear. The state becomes Idle only at the
// end, once every control is set.
void DialogProcessSite::setSite(QSharedPointer<ProcessSite> site, unsigned workbenchId, bool lockStatus) {
    if (!site)
        return;
    m_site = site;
    m_workbenchId = workbenchId;
    setEnabled(true);
    m_editState = Filling;
    populateFieldsFromSite();

    // lockStatus disables the status radios, unless the site ties its status to the editor.
    bool statusEnabled = !lockStatus;
    QString toolTip = editorToolTip();
    const PSiteType type = site->getSiteType();
    if (type == PSITE_MT || type == PSITE_CSAMT || type == PSITE_TDEM) {
        QString reason;
        // For these kinds the editor button follows the workbench's editability. Its tooltip
        // becomes the reason when it cannot be edited, and is emptied when it can.
        const bool editable = site->isWorkbenchEditable(workbenchId, &reason);
        ui->buttonEdit->setEnabled(editable);
        toolTip = editable ? QString() : reason;
        if (site->isStatusLockedWithEditor())
            statusEnabled = editable;
    } else {
        ui->buttonEdit->setEnabled(true);
    }
    for (QRadioButton* radio : {ui->radioApproved, ui->radioUndefined, ui->radioRejected})
        radio->setEnabled(statusEnabled);
    ui->buttonEdit->setToolTip(toolTip);
    m_editState = Idle;
}

void DialogProcessSite::setSite(QSharedPointer<ProcessSite> site, bool inProcessing) {
    if (!site)
        return;
    m_site = site;
    setEnabled(true);
    // The delete button is enabled again on every PNT site. updateTextForDelButton then decides
    // between Delete and Cancel.
    ui->buttonDelete->setEnabled(true);
    m_editState = Filling;
    m_inProcessing = inProcessing;
    populateFieldsFromSite();
    updateTextForDelButton();
    m_editState = Idle;
}

void DialogProcessSite::updateTextForDelButton() {
    const bool locked = m_inProcessing;
    // While the site is processing, the delete button cancels the run, and name, notes, status and
    // metadata are locked.
    if (locked) {
        ui->buttonDelete->setText(QStringLiteral("Cancel"));
        ui->buttonDelete->setToolTip(tr("Cancel the process"));
        ui->viewMetaData->setToolTip(tr("Unable to view while processing"));
    } else {
        ui->buttonDelete->setText(QStringLiteral("Delete"));
        ui->buttonDelete->setToolTip(tr("Delete this site"));
        ui->viewMetaData->setToolTip(tr("View site metadata"));
    }
    for (QWidget* w : std::initializer_list<QWidget*>{ui->editName, ui->txtNotes, ui->radioApproved,
                                                      ui->radioUndefined, ui->radioRejected, ui->viewMetaData})
        w->setEnabled(!locked);
}

void DialogProcessSite::siteFinishedProcess(const QString& uuid) {
    // A finish reported for any other site, or when nothing is processing, changes nothing.
    if (!m_site || !m_inProcessing || shownSiteId() != uuid)
        return;
    m_inProcessing = false;
    updateTextForDelButton();
}

// The state is left at Filling, so nothing counts as an edit until the next setSite sets Idle. The
// status radios keep their last check.
void DialogProcessSite::clearFields() {
    m_editState = Filling;
    ui->editName->clear();
    ui->txtNotes->clear();
    setEnabled(false);
    m_site.reset();
}

void DialogProcessSite::enterEditMode() {
    // Filling hides the bar. The first change made while Idle switches to Editing and shows the
    // bar. Further changes while Editing do nothing.
    switch (m_editState) {
    case Filling:
        ui->messageSave->hide();
        break;
    case Editing:
        break;
    case Idle:
        m_editState = Editing;
        ui->messageSave->setText(QStringLiteral("Process Site information is being edited"));
        ui->messageSave->setMessageType(VtMessageWidget::Editing);
        ui->messageSave->show();
        break;
    }
}

// Checks run in this order: no site gives NotSaved, an empty name gives EmptyName, and a name
// failing the expression gives InvalidName. Only then is the metadata file checked.
int DialogProcessSite::save() {
    if (!m_site)
        return NotSaved;
    const QString name = ui->editName->text();
    if (name.isEmpty())
        return EmptyName;
    if (!QRegExp(VALID_NAME_REGEX, Qt::CaseSensitive).exactMatch(name))
        return InvalidName;
    // CSAMT and TDEM keep each workbench's status in the stack mask file, which the tab writes
    // and whose failures the mask model reports; the other kinds keep it in "procmeta.json".
    if (m_mode == TabMT || m_mode == TabPNT) {
        const QString path = m_site->getPath(QStringLiteral("procmeta.json"));
        // A missing file is not created just to find out.
        if (!QFileInfo(path).isFile() || !VeltropUtil::isFileWritable(path)) {
            saveFailed(QString::fromStdString(VeltropUtil::getExceptionFileErrorMsg(VT_WRITING_FAILED, path)));
            return NotSaved;
        }
    }
    // Approved is the default, when neither Undefined nor Rejected is checked.
    ItemStatus status = ITEM_APPROVED;
    if (ui->radioUndefined->isChecked())
        status = ITEM_UNAPPROVED;
    else if (ui->radioRejected->isChecked())
        status = ITEM_REJECTED;
    // The tab stores the change; a part it could not store comes back through saveFailed().
    m_saveFailed = false;
    emit itemStateChanged(fingerprint(), status, name, ui->txtNotes->toPlainText());
    return m_saveFailed ? NotSaved : Saved;
}

// Shows the error, then refills the fields from the site under Filling, so they show the stored
// values again, and returns to Idle with the bar hidden.
void DialogProcessSite::saveFailed(const QString& message) {
    m_saveFailed = true;
    VtExceptionHandler::presenter()->showError(tr("Saving Failed"), message, QMessageBox::Critical);
    m_editState = Filling;
    populateFieldsFromSite();
    m_editState = Idle;
    ui->messageSave->hide();
}

void DialogProcessSite::saveRequested() {
    const int result = save();
    // For a bad or empty name the bar stays up in Editing with the reason, so the user can correct
    // the name and save again.
    if (result == InvalidName) {
        ui->messageSave->setText(tr("Cannot save site name with invalid characters"));
        return;
    }
    if (result == EmptyName) {
        ui->messageSave->setText(tr("Cannot save site without a name"));
        return;
    }
    if (result == NotSaved) // the box said why
        return;
    // On success the state returns to Idle and the bar is hidden, so the next user change shows it
    // again.
    ui->messageSave->setText(tr("Changes saved"));
    ui->messageSave->setMessageType(VtMessageWidget::Notice);
    m_editState = Idle;
    ui->messageSave->hide();
}

// Throws away the user's edits by filling the fields from the site again.
void DialogProcessSite::cancelRequested() {
    m_editState = Filling;
    populateFieldsFromSite();
    m_editState = Idle;
    ui->messageSave->hide();
}

void DialogProcessSite::buttonEditClicked() {
    emit editSite(fingerprint());
}

void DialogProcessSite::buttonDeleteClicked() {
    // While processing, the button reads Cancel and the signal carries only the site id.
    // Otherwise, the delete request carries the site and workbench fingerprint.
    if (m_inProcessing)
        emit siteCanceled(shownSiteId());
    else
        emit itemDeleted(fingerprint());
}
