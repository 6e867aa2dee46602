/*
 * Shows one mask list in a table and keeps the table's row selection and the model's selected
 * index in step, in both directions. Selecting a table row selects that model row; a model
 * selection change reselects the row in the table. Clicks on columns other than 0 go to the model
 * as operations.
 */
#include "xpeditor/WorkbenchViewContainer.h"

#include "sites/CPProxyModel.h"
#include "ui_WorkbenchViewContainer.h"

#include <QHeaderView>
#include <QItemSelectionModel>

WorkbenchViewContainer::WorkbenchViewContainer(CPProxyModel* model, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::WorkbenchViewContainer>()), m_model(model) {
    ui->setupUi(this);
    ui->tableView->setModel(model);
    ui->tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    selectRow(model->getSelectedIndex());

    connect(ui->tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList selected = ui->tableView->selectionModel()->selectedIndexes();
        // Comparing rows ends the loop: the model's selectionChanged reselects this same row, and
        // that matches.
        if (!selected.isEmpty() && selected.first().row() != m_model->getSelectedIndex().row())
            m_model->select(m_model->index(selected.first().row(), 0), m_model->getSelectedIndex());
    });
    connect(model, &CPProxyModel::selectionChanged, this, [this](const QModelIndex& index, const QModelIndex&) {
        if (index.isValid() && index.column() == 0)
            selectRow(index);
    });
    connect(ui->tableView, &QTableView::clicked, this, [this](const QModelIndex& index) {
        // Column 0 clicks are plain selections, handled by the selection model.
        if (!index.isValid() || index.column() == 0)
            return;
        m_model->handleOperationClick(index);
        // A column-2 operation also reselects the clicked row afterwards.
        if (index.column() == 2)
            selectRow(m_model->index(index.row(), 0));
    });
}

WorkbenchViewContainer::~WorkbenchViewContainer() = default;

QTableView* WorkbenchViewContainer::tableView() const {
    return ui->tableView;
}

void WorkbenchViewContainer::selectRow(const QModelIndex& index) {
    if (!index.isValid())
        return;
    // ClearAndSelect with Rows drops any other selection and marks the whole row from its column
    // 0.
    ui->tableView->selectionModel()->select(m_model->index(index.row(), 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}
