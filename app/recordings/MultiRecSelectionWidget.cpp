/*
 * Shows a multi-selection in a table with Export, Multi-Rec Edit and Delete buttons, and relays
 * each button press as its own signal. The selection may arrive before the source model; its IDs
 * then wait in m_waiting until setSrcModel creates the MultiRecSelection.
 */
#include "recordings/MultiRecSelectionWidget.h"

#include "ui_MultiRecSelectionWidget.h"

#include "recordings/MultiRecSelection.h"

MultiRecSelectionWidget::MultiRecSelectionWidget(QWidget* parent)
    : QWidget(parent), ui(new Ui::MultiRecSelectionWidget) {
    ui->setupUi(this);
    connect(ui->exportBtn, &QPushButton::pressed, this, &MultiRecSelectionWidget::exportSelection);
    connect(ui->multiRecEditBtn, &QPushButton::pressed, this, &MultiRecSelectionWidget::editSelection);
    connect(ui->deleteBtn, &QPushButton::pressed, this, &MultiRecSelectionWidget::deleteSelection);
}

MultiRecSelectionWidget::~MultiRecSelectionWidget() {
    delete ui;
}

void MultiRecSelectionWidget::setSrcModel(QSortFilterProxyModel* srcModel) {
    // The first call creates the filter model, owned by this widget. Later calls only swap its
    // source and keep the chosen IDs.
    if (!m_selection) {
        m_selection = new MultiRecSelection(srcModel, this);
        if (!m_waiting.isEmpty())
            m_selection->setSelection(m_waiting);
        // The waiting set is applied once and then emptied.
        m_waiting.clear();
    } else {
        m_selection->setSourceModel(srcModel);
    }
    ui->tableView->setModel(m_selection);
}

void MultiRecSelectionWidget::setSelection(QList<QPersistentModelIndex> selection) {
    QSet<QString> ids;
    for (const QPersistentModelIndex& index : selection)
        ids.insert(index.data(Qt::DisplayRole).toString());
    // The count is taken before ids is moved away, so the labels show distinct recordings.
    const int count = ids.size();
    if (m_selection)
        m_selection->setSelection(std::move(ids));
    else
        m_waiting = std::move(ids);
    updateActionQuantities(count);
    ui->tableView->resizeColumnsToContents();
}

void MultiRecSelectionWidget::updateActionQuantities(int count) {
    ui->exportBtn->setText(QStringLiteral("Export (%1)").arg(count));
    ui->multiRecEditBtn->setText(QStringLiteral("Multi-Rec Edit (%1)").arg(count));
    ui->deleteBtn->setText(QStringLiteral("Delete (%1)").arg(count));
}
