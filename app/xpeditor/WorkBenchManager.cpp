/*
 * Builds the workbench dock: a combo box over the workbench model, labels for the current
 * workbench's rotation and output parameter, and a tree with one section per mask list. The
 * model's selected index drives the dock. Its selectionChanged sets editability and the labels,
 * and combo box changes return to the model through changeWorkbench. Row 0 is the unedited
 * workbench, so delete, rename and the mask tree are off while it is current. Robust masks and
 * thresholded magnitude/phase masks are emitted as signals for the editor; plain magnitude/phase
 * and time masks are added straight to their models.
 */
#include "xpeditor/WorkBenchManager.h"

#include "common/VtLineEdit.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtConstants.h"
#include "core/VtExceptionHandler.h"
#include "projectsettings/RobustMetadataMetaType.h"
#include "sites/CPProxyModel.h"
#include "ui_WorkBenchManager.h"
#include "xpeditor/CrosspowerController.h"
#include "xpeditor/DialogNewMask.h"
#include "xpeditor/DialogNewWorkbench.h"
#include "xpeditor/DialogRobustFilter.h"
#include "xpeditor/TreeTopLevelWidget.h"
#include "xpeditor/WorkbenchViewContainer.h"

#include <QDebug>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

WorkBenchManager::WorkBenchManager(CPProxyModel* workbenches, CPProxyModel* robust, CPProxyModel* magPhase,
                                   CPProxyModel* time, QString settingsGroup, bool tipperOffered, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::WorkBenchManager>()), m_workbenches(workbenches), m_robust(robust),
      m_magPhase(magPhase), m_time(time), m_settingsGroup(std::move(settingsGroup)), m_tipperOffered(tipperOffered) {
    // Qt needs the type name registered to copy uint32_t arguments through queued connections.
    qRegisterMetaType<uint32_t>("uint32_t"); // workbenchDeleted travels queued too
    ui->setupUi(this);
    // The order of these calls sets the section order in the tree: robust, magnitude/phase, time.
    addMaskList(tr("Robust Mask"), m_robust, &WorkBenchManager::addRobustMask);
    addMaskList(tr("Magnitude/Phase Mask"), m_magPhase, &WorkBenchManager::addMagnitudePhaseMask);
    addMaskList(tr("Time Mask"), m_time, &WorkBenchManager::addTimeMask);
    ui->freqMaskTreeWidget->expandAll();
    // This must follow the three addMaskList calls, since it measures the header widgets they
    // create.
    keepSectionTitlesWhole();
    ui->freqMaskTreeWidget->installEventFilter(this);
    ui->workBenchComboBox->setModel(m_workbenches);

    // With an empty model there is no row to show, so editability and the labels are left
    // untouched.
    if (ui->workBenchComboBox->count() > 0) {
        setEditingEnabled(getSelectedIndex() != 0);
        updateWorkbenchProperties();
    }
    connect(ui->addWorkbench, &QToolButton::clicked, this, &WorkBenchManager::addWorkbench);
    connect(ui->delWorkbench, &QToolButton::clicked, this, &WorkBenchManager::delWorkbench);
    connect(ui->editWorkbench, &QToolButton::clicked, this, &WorkBenchManager::editWbName);
    connect(ui->workBenchComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &WorkBenchManager::changeWorkbench);
    // The list is rebuilt whenever a mask changes; the combo box's own reaction to that would
    // read as the user picking row 0, so it is kept quiet and put back on the current workbench.
    auto quiet = [this] { m_comboWasBlocked = ui->workBenchComboBox->blockSignals(true); };
    // The blocked state saved by quiet is put back rather than cleared, so a block the combo
    // already had before the model change stays in place.
    auto resync = [this] {
        ui->workBenchComboBox->blockSignals(m_comboWasBlocked);
        if (ui->workBenchComboBox->count() > 0)
            updateWorkbenchProperties();
    };
    connect(m_workbenches, &QAbstractItemModel::modelAboutToBeReset, this, quiet);
    connect(m_workbenches, &QAbstractItemModel::modelReset, this, resync);
    connect(m_workbenches, &QAbstractItemModel::rowsAboutToBeInserted, this, quiet);
    connect(m_workbenches, &QAbstractItemModel::rowsInserted, this, resync);
    connect(m_workbenches, &QAbstractItemModel::rowsAboutToBeRemoved, this, quiet);
    connect(m_workbenches, &QAbstractItemModel::rowsRemoved, this, resync);
    // Every selection change in the model, whatever its source, lands here; row 0 turns editing
    // off.
    connect(m_workbenches, &CPProxyModel::selectionChanged, this, [this](const QModelIndex& index, const QModelIndex&) {
        setEditingEnabled(index.row() != 0);
        updateWorkbenchProperties();
    });
}

WorkBenchManager::~WorkBenchManager() = default;

// Each section has two tree items: a top-level one holding the header, whose plus button calls
// add, and a child holding the table container. Containers are kept in m_containers so that
// setController can install its filter on them.
WorkbenchViewContainer* WorkBenchManager::addMaskList(const QString& title, CPProxyModel* list,
                                                      void (WorkBenchManager::*add)()) {
    auto* top = new QTreeWidgetItem(ui->freqMaskTreeWidget);
    top->setBackground(0, QColor(153, 204, 235));
    auto* header = new TreeTopLevelWidget(title, true, ui->freqMaskTreeWidget);
    ui->freqMaskTreeWidget->setItemWidget(top, 0, header);
    connect(header, &TreeTopLevelWidget::newMaskBtnPressed, this, add);
    auto* child = new QTreeWidgetItem(top);
    auto* container = new WorkbenchViewContainer(list, ui->freqMaskTreeWidget);
    ui->freqMaskTreeWidget->setItemWidget(child, 0, container);
    connect(container, &WorkbenchViewContainer::disableInput, this, &WorkBenchManager::disableInput);
    m_containers.append(container);
    return container;
}

void WorkBenchManager::keepSectionTitlesWhole() {
    // The dock is only as wide as the manager asks; the tree's item widgets don't count towards
    // that, so the tree asks for its section titles beside the branch arrows and the scroll bar.
    QTreeWidget* tree = ui->freqMaskTreeWidget;
    // Minimum width is the widest header hint plus one indentation step, two frames and a scroll
    // bar. For example, 180 + 20 + 2×1 + 15 = 217 pixels.
    int widest = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (const QWidget* header = tree->itemWidget(tree->topLevelItem(i), 0))
            widest = qMax(widest, header->minimumSizeHint().width());
    tree->setMinimumWidth(widest + tree->indentation() + 2 * tree->frameWidth() +
                          tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree));
}

// The controller filters events of every container already created and of the manager itself;
// containers are only created in the constructor.
void WorkBenchManager::setController(CrosspowerController* controller) {
    m_controller = controller;
    for (auto* container : m_containers)
        container->installEventFilter(controller);
    installEventFilter(controller);
}

// An invalid selection gives row -1.
int WorkBenchManager::getSelectedIndex() const {
    return m_workbenches->getSelectedIndex().row();
}

// Every row is included, row 0 too, so duplicate checks cover all names.
QStringList WorkBenchManager::getWorkBenchNames() const {
    QStringList names;
    for (int r = 0; r < m_workbenches->rowCount(); ++r)
        names << m_workbenches->index(r, 0).data(WorkbenchName).toString();
    return names;
}

void WorkBenchManager::setEditingEnabled(bool enabled) {
    ui->delWorkbench->setEnabled(enabled);
    ui->freqMaskTreeWidget->setEnabled(enabled);
    ui->editWorkbench->setEnabled(enabled);
}

void WorkBenchManager::updateWorkbenchProperties() {
    const QModelIndex current = m_workbenches->getSelectedIndex();
    {
        // The blocker keeps this setCurrentIndex from coming back into changeWorkbench.
        const QSignalBlocker blocker(ui->workBenchComboBox);
        ui->workBenchComboBox->setCurrentIndex(current.row());
    }
    // RotationType 1 shows "Strike"; otherwise the angle gets three decimals, so 12.5 shows as
    // "Rotation: 12.500 °".
    if (current.data(RotationType).toInt() == 1)
        ui->rotationField->setText(tr("Rotation: Strike"));
    else
        ui->rotationField->setText(tr("Rotation: ") + QString::number(current.data(RotationAngle).toDouble(), 'f', 3) +
                                   QStringLiteral(" \u00B0"));
    // The field is turned back on at each call because the impedance branch turns it off.
    ui->rotationField->setEnabled(true);

    bool ok = false;
    const QVariant mode = current.data(OutputParameter);
    const int value = mode.toInt(&ok);
    // A missing or non-integer output parameter is shown as resistivity.
    if (!ok || value == OutputResistivity) {
        ui->paramField->setText(tr("Parameter: Resistivity"));
    } else if (value == OutputImpedance) {
        ui->paramField->setText(tr("Parameter: Impedance"));
        ui->rotationField->setText(QStringLiteral("Rotation: N/A"));
        ui->rotationField->setEnabled(false);
    } else if (value == OutputTipper) {
        ui->paramField->setText(tr("Parameter: Tipper"));
    } else {
        ui->paramField->setText(QStringLiteral("Parameter: UNKNOWN"));
    }
}

void WorkBenchManager::changeWorkbench(int index) {
    // An index of -1 from an emptied combo, or the row already selected, changes nothing.
    if (index < 0 || index == getSelectedIndex())
        return;
    setEditingEnabled(index != 0);
    // Listeners learn the new editability before the model's selection moves. select then fires
    // selectionChanged, which repeats the editing and label updates for the same row.
    emit switchedToEditableWorkbench(index != 0);
    m_workbenches->select(m_workbenches->index(index, 0), m_workbenches->getSelectedIndex());
    updateWorkbenchProperties();
}

void WorkBenchManager::addWorkbench() {
    // The blocker stays active for the whole function, so the combo's reaction to the inserted row
    // never reaches changeWorkbench.
    const QSignalBlocker blocker(ui->workBenchComboBox);
    // The proposed name is numbered by the row count: three rows give "Workbench 3".
    const QString proposed = tr("Workbench %1").arg(m_workbenches->rowCount());
    DialogNewWorkbench dialog(proposed, getWorkBenchNames(), m_tipperOffered, Degrees, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QMap<int, QVariant> data;
    data.insert(OutputParameter, QVariant::fromValue(dialog.getOutputMode()));
    data.insert(RotationAngle, dialog.getRotation());
    data.insert(RotationType, dialog.getRotationType());
    // If addRow fails, nothing else changes; otherwise the combo and labels show the model's
    // selected row.
    if (m_workbenches->addRow(dialog.getWorkbenchName(), data)) {
        setEditingEnabled(true);
        updateWorkbenchProperties();
        emit switchedToEditableWorkbench(true);
    }
}

void WorkBenchManager::delWorkbench() {
    // Row 0 cannot be deleted. The combo's index is checked here and the model's selection again
    // below.
    if (ui->workBenchComboBox->count() == 0 || ui->workBenchComboBox->currentIndex() == 0)
        return;
    const QSignalBlocker blocker(ui->workBenchComboBox);
    const QModelIndex current = m_workbenches->getSelectedIndex();
    if (current.row() <= 0)
        return;
    const int row = current.row();
    // The id is read while the row still exists, and emitted only after removal.
    const uint32_t id = m_workbenches->index(row, 0).data(WorkbenchId).toUInt();
    QMessageBox box(QMessageBox::Question, tr("Workbench Deletion"),
                    tr("Are you sure you want to delete the %1 workbench?").arg(current.data().toString()),
                    QMessageBox::Yes | QMessageBox::Cancel, this);
    // Cancel is the default, so pressing Enter does not delete.
    box.setDefaultButton(QMessageBox::Cancel);
    if (VtExceptionHandler::presenter()->execBox(box) != QMessageBox::Yes)
        return;
    m_workbenches->removeRow(m_workbenches->index(row, 0));
    setEditingEnabled(false);
    // The combo follows whatever row the model selects after the removal, with its signals still
    // blocked.
    ui->workBenchComboBox->setCurrentIndex(getSelectedIndex());
    updateWorkbenchProperties();
    emit workbenchDeleted(id);
}

void WorkBenchManager::editWbName() {
    const QModelIndex current = m_workbenches->getSelectedIndex();
    if (current.row() <= 0)
        return;
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("editWorkbenchNameDialog"));
    dialog.setWindowTitle(tr("Edit workbench name"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(tr("Workbench name: "), &dialog));
    auto* edit = new VtLineEdit(&dialog);
    edit->setRegExpValidator(QRegExp(VALID_NAME_REGEX));
    edit->setValidatorToolTip(VALID_NAME_MESSAGE);
    edit->setMaxLength(63);
    edit->setText(current.data(WorkbenchName).toString());
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // An empty or invalid name is never offered for renaming.
    connect(edit, &QLineEdit::textChanged, &dialog, [edit, buttons] {
        buttons->button(QDialogButtonBox::Ok)->setEnabled(edit->currentTextValid() && !edit->text().isEmpty());
    });
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString name = edit->text();
    // The comparison is case-sensitive and includes the workbench's own current name, so keeping
    // the name unchanged also shows the warning.
    if (getWorkBenchNames().contains(name, Qt::CaseSensitive)) {
        VtExceptionHandler::presenter()->showWarning(
            this, tr("Duplicate Workbench Name"),
            tr("A workbench of this name already exists. Enter a different workbench name."));
        return;
    }
    {
        const QSignalBlocker blocker(ui->workBenchComboBox);
        // The combo text is set with signals blocked, then the model's display data is updated to
        // the same name.
        ui->workBenchComboBox->setCurrentText(name);
    }
    m_workbenches->setData(m_workbenches->index(current.row(), 0), name, Qt::DisplayRole);
}

void WorkBenchManager::addRobustMask() {
    DialogRobustFilter dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const RobustMetadata robust = dialog.getMetadata();
    // The threshold keeps six significant digits, so 0.123456789 becomes "[0.123457]".
    const QString name = QStringLiteral("%1 [%2]")
                             .arg(QString::fromStdString(robust.name))
                             .arg(QString::number(robust.threshold, 'g', 6));
    emit addRobust(name, robust.algorithm, robust.threshold, robust.maxRejectionRatio);
}

void WorkBenchManager::addMagnitudePhaseMask() {
    DialogNewMask dialog(tr("Mag/Phase Mask"), m_settingsGroup, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A mask with either threshold needs every frequency, so it is handed to the editor along with
    // the workbench's output mode, which falls back to resistivity when unreadable.
    if (dialog.isXYThresholdEnabled() || dialog.isYXThresholdEnabled()) {
        bool ok = false;
        const int mode = m_workbenches->getSelectedIndex().data(OutputParameter).toInt(&ok);
        emit mpThresholdsSet(dialog.getAcceptedName(), dialog.getXYRange(), dialog.getYXRange(),
                             ok ? OutputMode(mode) : OutputResistivity);
        return;
    }
    if (!m_magPhase->addRow(dialog.getAcceptedName(), {}))
        qWarning() << "Failed to create a new mag/phase row";
}

void WorkBenchManager::addTimeMask() {
    m_time->addRow(tr("Time Mask"), {});
}

bool WorkBenchManager::eventFilter(QObject* watched, QEvent* event) {
    // Returning true stops the tree from acting on the key. Because the event is left ignored, Qt
    // then passes it to parent widgets.
    if (watched == ui->freqMaskTreeWidget && event->type() == QEvent::KeyPress) {
        // Unhandled keys from the mask tables travel on to the manager and its controller.
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
