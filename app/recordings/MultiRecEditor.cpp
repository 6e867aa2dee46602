/*
 * Runs the batch editing dialog for a chosen set of recordings. The dialog stacks its own
 * RecordingProxyModel over the shared RecordingModel and a MultiRecEditorProxyModel over that for
 * the table. The type combo, toolbar layers and editor mode each reconfigure those proxies and
 * rebuild the channel chooser and button states. Batch edits from the prompt become pending values
 * in the edit proxy. accept() commits them and closes only when every recording saved. Two
 * process-wide hooks, a delegate factory and a prompt runner, can replace the default table
 * delegate and the prompt's exec().
 */
#include "recordings/MultiRecEditor.h"

#include "ui_MultiRecEditor.h"

#include "recordings/EnumCell.h"
#include "recordings/MultiRecEditorPrompt.h"
#include "recordings/MultiRecEditorProxyModel.h"
#include "recordings/RecordingModel.h"
#include "recordings/RecordingProxyModel.h"
#include "recordings/RecordingRowMetaTypes.h"

#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "common/RecordingDataCol.h"
#include "common/RecordingType.h"
#include "filters/FilterCriterion.h"
#include "filters/RecLibraryFilterToolbar.h"
#include "filters/RecordingFilterLayer.h"
#include "plots/TrayMessageHook.h"

#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>

namespace {

// Factory and mode setter are registered together; both stay empty until setDelegateFactory is
// called, and changeView calls the setter only when a delegate was actually created.
struct DelegateHook {
    MultiRecEditor::DelegateFactory factory;
    MultiRecEditor::DelegateModeSetter modeSetter;
};

// Function-local statics, built on first use, so a hook registered before any editor exists is
// kept.
DelegateHook& delegateHook() {
    static DelegateHook hook;
    return hook;
}

MultiRecEditor::PromptRunner& promptRunner() {
    static MultiRecEditor::PromptRunner runner;
    return runner;
}

// Full channel tag lists for the channel chooser; changeView copies them and trims the copies for
// JEX and TDEM.
const QStringList kElectricTags = {"E1", "E2", "E3", "E4", "E5"};
const QStringList kMagneticTags = {"H1", "H2", "H3", "H4", "H5", "H6"};

} // namespace

void MultiRecEditor::setDelegateFactory(DelegateFactory factory, DelegateModeSetter modeSetter) {
    delegateHook() = {std::move(factory), std::move(modeSetter)};
}

void MultiRecEditor::setPromptRunner(PromptRunner runner) {
    promptRunner() = std::move(runner);
}

MultiRecEditor::MultiRecEditor(QString directory, SensorProxyModel* sensors, RecordingModel* recordings,
                               QSet<QString> recordingIds, QWidget* parent)
    : QDialog(parent), ui(new Ui::MultiRecEditor), m_recordings(recordings) {
    ui->setupUi(this);
    m_toolbar = new RecLibraryFilterToolbar(directory, sensors, recordings, true);
    ui->filterLayout->addWidget(m_toolbar);

    // The editor's own filtering never changes what the library, map and timeline show.
    m_recProxy = new RecordingProxyModel(this);
    m_recProxy->updateVisibility = false;
    m_recProxy->setSourceModel(recordings);
    // The edit proxy keeps only the rows whose id is in recordingIds, and its pending edits are
    // keyed on RecordingModel indexes beneath m_recProxy.
    m_editProxy = new MultiRecEditorProxyModel(m_recProxy, recordingIds, this);
    ui->recInfoTable->setModel(m_editProxy);
    // A factory that returns null also leaves the view's default delegate in place.
    if (delegateHook().factory) {
        m_delegate = delegateHook().factory(m_editProxy, this);
        if (m_delegate)
            ui->recInfoTable->setItemDelegate(m_delegate);
    }

    // The layer is owned here through the unique_ptr and handed to m_recProxy only as a raw
    // pointer in updateRecTypeFilter.
    m_typeLayer = std::make_unique<RecordingFilterLayer>(QStringLiteral("Recording Type Filter"));
    m_typeLayer->useType = RecordingTypeFilter;
    m_typeLayer->placeholder = false;

    // Each type present among the chosen recordings once, in the order of first appearance.
    QList<QPair<QString, RecordingType>> types = {
        {QStringLiteral("MT"), REC_TYPE_MT},
        {QStringLiteral("CSAMT"), REC_TYPE_CSAMT},
        {QStringLiteral("TDEM"), REC_TYPE_TDEM},
        {QStringLiteral("JEX"), REC_TYPE_JEX},
    };
    // Example: ids whose types are TDEM, MT, TDEM fill the combo with "TDEM" then "MT"; the second
    // TDEM finds no entry left and adds nothing.
    for (const QString& id : recordingIds) {
        const QModelIndex cell = recordings->recIndex(id, RecordingDataCol::RecordingTypeCol);
        if (!cell.isValid())
            continue; // a recording no longer in the project offers no type
        // An unreadable type cell counts as MT.
        const int type = enumCellValue<RecordingType>(cell.data(Qt::DisplayRole), REC_TYPE_MT);
        for (int i = 0; i < types.size(); ++i) {
            if (types.at(i).second != type)
                continue;
            ui->recTypeCombo->addItem(types.at(i).first, QVariant::fromValue(types.at(i).second));
            // Removing the matched entry is what keeps each type to one combo item.
            types.removeAt(i);
            break;
        }
    }

    connect(ui->recTypeCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { updateRecTypeFilter(); });
    connect(ui->editSelected, &QPushButton::pressed, this, &MultiRecEditor::editSelectedRows);
    connect(ui->editorMode, qOverload<int>(&QComboBox::currentIndexChanged), this, &MultiRecEditor::changeView);
    // The slot receives the chooser's index and passes on that item's text as the channel tag.
    connect(ui->channelSelection, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { changeChan(ui->channelSelection->itemText(index)); });
    connect(ui->selectAll, &QPushButton::clicked, ui->recInfoTable, &QTableView::selectAll);
    connect(ui->buttonBox->button(QDialogButtonBox::Reset), &QPushButton::clicked, this,
            &MultiRecEditor::resetChanges);
    connect(ui->recInfoTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MultiRecEditor::updateEditButton);
    QPushButton* save = ui->buttonBox->button(QDialogButtonBox::Save);
    // Save is enabled only while the edit proxy reports pending values, and it goes disabled again
    // after resetChanges.
    connect(m_editProxy, &MultiRecEditorProxyModel::unsavedChanges, save, &QPushButton::setEnabled);
    // All three toolbar signals carry the chosen layer; each one also drops the table selection.
    connect(m_toolbar, &FilterToolbar::searchDataChanged, this, &MultiRecEditor::installToolbarLayer);
    connect(m_toolbar, &FilterToolbar::groupDataChanged, this, &MultiRecEditor::installToolbarLayer);
    connect(m_toolbar, &FilterToolbar::filterDataChanged, this, &MultiRecEditor::installToolbarLayer);

    // Save starts disabled because no value is pending yet.
    save->setEnabled(false);
    save->setToolTip(tr("Saves any changes made to the above recordings. Changes are indicated in blue font and are bold."));
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setToolTip(tr("Closes the editor without applying any changes"));
    ui->buttonBox->button(QDialogButtonBox::Reset)->setToolTip(tr("Resets any changes made to the above recordings."));
}

MultiRecEditor::~MultiRecEditor() {
    // The proxies hold the type layer; let them go before it does.
    ui->recInfoTable->setModel(nullptr);
    // The table's model is cleared before the proxies are deleted. m_typeLayer is released by its
    // unique_ptr only after this body, when no proxy refers to it any more.
    delete m_editProxy;
    delete m_recProxy;
    delete ui;
}

// The blocker keeps the index change from running updateRecTypeFilter. The explicit call that
// follows then runs it exactly once, even when the combo was already at index 0 and would have
// emitted nothing.
void MultiRecEditor::initFilters(int groupIdx, int filterIdx) {
    m_toolbar->setCurrentGroupIdx(groupIdx);
    m_toolbar->setCurrentFilterIdx(filterIdx);
    {
        const QSignalBlocker blocker(ui->recTypeCombo);
        ui->recTypeCombo->setCurrentIndex(0);
    }
    updateRecTypeFilter();
}

// An empty combo gives REC_TYPE_UNKNOWN, which hits the default case in changeView and keeps the
// warning button hidden.
int MultiRecEditor::currentRecType() const {
    return enumCellValue<RecordingType>(ui->recTypeCombo->currentData(Qt::UserRole), REC_TYPE_UNKNOWN);
}

// Order matters: rows are filtered by type first, then the columns are chosen for that type, then
// changeView rebuilds the channel chooser and the button states for it.
void MultiRecEditor::updateRecTypeFilter() {
    const QVariant type = ui->recTypeCombo->currentData(Qt::UserRole);
    m_typeLayer->criteria = {FilterCriterion(1, RecordingData, RecordingDataCol::RecordingTypeCol, EqualTo, type)};
    m_recProxy->setFilter(m_typeLayer.get());
    // For an empty combo the columns fall back to MT's, while currentRecType reports unknown.
    m_editProxy->filterColsByRecType(static_cast<RecordingType>(enumCellValue<RecordingType>(type, REC_TYPE_MT)));
    changeView(ui->editorMode->currentIndex());
}

// The combo index is taken directly as an EditMode, so the order of the editorMode items must
// match that enum.
void MultiRecEditor::changeView(int index) {
    const EditMode mode = static_cast<EditMode>(index);
    if (m_delegate && delegateHook().modeSetter)
        delegateHook().modeSetter(m_delegate, mode);
    m_editProxy->setMode(mode);

    QStringList electric = kElectricTags;
    QStringList magnetic = kMagneticTags;
    // The label is reset on every call, so a "Current Channels" label set for JEX does not remain
    // after switching to another type.
    ui->editorMode->setItemText(EditMagneticChannels, tr("Magnetic Channels"));
    auto* modes = qobject_cast<QStandardItemModel*>(ui->editorMode->model());
    QStandardItem* electricEntry = modes ? modes->item(EditElectricChannels) : nullptr;
    // JEX has only the current channel C1 and TDEM has no electric channels, so both disable the
    // electric entry. Every other type enables it again.
    switch (currentRecType()) {
    case REC_TYPE_JEX:
        electric.clear();
        magnetic = QStringList{QStringLiteral("C1")};
        ui->editorMode->setItemText(EditMagneticChannels, tr("Current Channels"));
        if (electricEntry)
            electricEntry->setEnabled(false);
        break;
    case REC_TYPE_TDEM:
        electric.clear();
        if (electricEntry)
            electricEntry->setEnabled(false);
        break;
    default:
        if (electricEntry)
            electricEntry->setEnabled(true);
        break;
    }

    // clear() sets the chooser's index to -1, which sends an empty tag to changeChan. addItems
    // then selects the first tag, so the proxy ends up showing the first channel of the list, such
    // as "E1" or "H1".
    ui->channelSelection->clear();
    switch (index) {
    case EditRecordingInfo:
        ui->channelSelection->setEnabled(false);
        ui->channelSelection->addItems({QStringLiteral("---")});
        break;
    case EditElectricChannels:
        ui->channelSelection->addItems(electric);
        ui->channelSelection->setEnabled(true);
        break;
    case EditMagneticChannels:
        ui->channelSelection->addItems(magnetic);
        ui->channelSelection->setEnabled(true);
        break;
    default: break;
    }
    resetUiControls();
}

void MultiRecEditor::resetUiControls() {
    ui->recInfoTable->clearSelection();
    ui->editSelected->setEnabled(false);
    ui->recInfoTable->resizeColumnsToContents();
    const int mode = ui->editorMode->currentIndex();
    const bool channelMode = mode == EditElectricChannels || mode == EditMagneticChannels;
    // Channel modes show the warning for every type except MT. While the warning is shown,
    // updateEditButton keeps Edit disabled, which matches the proxy making channel cells of those
    // types read-only.
    ui->warningBtn->setVisible(channelMode && currentRecType() != REC_TYPE_MT);
}

void MultiRecEditor::changeChan(QString tag) {
    m_editProxy->setChannel(std::move(tag));
}

void MultiRecEditor::updateEditButton() {
    // Edit needs a selection and a hidden warning, so batch editing of channels is only reachable
    // for MT.
    const bool any = ui->recInfoTable->selectionModel() && ui->recInfoTable->selectionModel()->hasSelection();
    ui->editSelected->setEnabled(any && ui->warningBtn->isHidden());
}

void MultiRecEditor::installToolbarLayer(const QVariant& value) {
    // The toolbar always sends a layer; anything else only resets the selection.
    if (auto* layer = value.value<RecordingFilterLayer*>())
        m_recProxy->setFilter(layer);
    ui->recInfoTable->clearSelection();
    ui->editSelected->setEnabled(false);
    ui->recInfoTable->resizeColumnsToContents();
}

// The prompt opens on the page of the current editor mode. When a runner is registered, it
// replaces exec() and decides whether the prompt was accepted.
void MultiRecEditor::editSelectedRows() {
    MultiRecEditorPrompt prompt(this);
    prompt.setMode(ui->editorMode->currentIndex());
    const bool accepted = promptRunner() ? promptRunner()(prompt) : prompt.exec() == QDialog::Accepted;
    if (!accepted)
        return;
    const QMap<int, QVariant> values = prompt.getData();
    // Rows are taken at column 0, one index per selected row, however many of its cells are
    // selected.
    const QModelIndexList rows = ui->recInfoTable->selectionModel()->selectedRows(0);
    for (const QModelIndex& row : rows) {
        const QModelIndex source = m_editProxy->mapToSource(row);
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            // Each column key is applied to the row in m_recProxy and then mapped back into the
            // edit proxy. A key whose column the edit proxy hides maps to an invalid index, which
            // setData rejects, so that value is dropped. In channel modes, setData resolves the
            // cell to the chosen channel's row.
            const QModelIndex target = m_editProxy->mapFromSource(source.siblingAtColumn(it.key()));
            m_editProxy->setData(target, it.value(), Qt::DisplayRole);
        }
    }
    // Pending values change only the edit proxy's data() output, so the viewport is repainted here
    // to show them.
    ui->recInfoTable->viewport()->update();
}

// Only a full save closes the dialog. Any other status, including NothingToSave, leaves it open
// and shows the message in a critical box.
void MultiRecEditor::accept() {
    const CommitResult result = m_editProxy->commitChanges();
    if (result.status == CommitResult::AllSaved) {
        TrayMessageHook::push(tr("Data saved"), result.message);
        QDialog::accept();
        return;
    }
    QMessageBox box(QMessageBox::Critical, tr("Save Error"),
                    result.message + tr("\n\nSee details for a list of recordings with unsaved data."),
                    QMessageBox::Ok);
    // Details list one line per failed recording, as built in commitChanges.
    box.setDetailedText(result.failures.join(QLatin1Char('\n')));
    VtExceptionHandler::presenter()->execBox(box);
}

void MultiRecEditor::resetChanges() {
    m_editProxy->resetChanges();
}
