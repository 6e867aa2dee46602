/*
 * A dialog with a name field and two list widgets whose rows carry caller data under Qt::UserRole.
 * The arrow buttons move the selected rows across, then refresh the button states and select the
 * first row of the source list, or of the other list when the source is empty. setListItems
 * replaces both lists, and accept refuses a blank name.
 */
#include "filters/ListEditor.h"

#include "ui_ListEditor.h"

#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"

#include <QListWidgetItem>

ListEditor::ListEditor(QWidget* parent) : QDialog(parent), ui(new Ui::ListEditor) {
    ui->setupUi(this);
    connect(ui->moveToRightBtn, &QPushButton::clicked, this, &ListEditor::moveSelectedItemsToRight);
    connect(ui->moveToLeftBtn, &QPushButton::clicked, this, &ListEditor::moveSelectedItemsToLeft);
    connect(ui->okBtn, &QPushButton::clicked, this, &ListEditor::accept);
    connect(ui->cancelBtn, &QPushButton::clicked, this, &ListEditor::reject);
    // Both lists are still empty here, so both arrow buttons start disabled.
    updateButtonStates();
}

ListEditor::~ListEditor() = default;

QListWidget* ListEditor::list(ListSide side) const {
    // Any side other than Left maps to the right list.
    return side == Left ? ui->itemListLeft : ui->itemListRight;
}

void ListEditor::setListItems(const QList<ListItem>& left, const QList<ListItem>& right) {
    ui->itemListLeft->clear();
    ui->itemListRight->clear();
    for (ListSide side : {Left, Right}) {
        for (const ListItem& item : side == Left ? left : right) {
            // Each row is created with its list as parent, so it is appended in the given order
            // and owned by the widget.
            auto* row = new QListWidgetItem(item.text, list(side));
            row->setData(Qt::UserRole, item.data);
        }
    }
    updateButtonStates();
    selectFirstItem(Left, true);
}

void ListEditor::setEditNameLabel(const QString& text) { ui->nameEditLabel->setText(text); }
void ListEditor::setCurrentEditName(const QString& text) { ui->nameEdit->setText(text); }
void ListEditor::setLeftListHeaderText(const QString& text) { ui->leftListHeader->setText(text); }
void ListEditor::setRightListHeaderText(const QString& text) { ui->rightListHeader->setText(text); }

QString ListEditor::getName() const { return ui->nameEdit->text(); }

QList<QVariant> ListEditor::dataItems(const QListWidget* list) {
    QList<QVariant> values;
    for (int row = 0; row < list->count(); ++row)
        values.append(list->item(row)->data(Qt::UserRole));
    return values;
}

QList<QVariant> ListEditor::getDataItemsLeft() const { return dataItems(ui->itemListLeft); }
QList<QVariant> ListEditor::getDataItemsRight() const { return dataItems(ui->itemListRight); }

void ListEditor::updateButtonStates() {
    // A button depends on whether its source list has rows, not on whether any are selected.
    ui->moveToLeftBtn->setEnabled(ui->itemListRight->count() > 0);
    ui->moveToRightBtn->setEnabled(ui->itemListLeft->count() > 0);
}

void ListEditor::moveSelected(ListSide from) {
    QListWidget* source = list(from);
    QListWidget* target = list(from == Left ? Right : Left);
    // The row objects move, so equal texts or values stay distinct entries.
    for (QListWidgetItem* item : source->selectedItems())
        target->addItem(source->takeItem(source->row(item)));
    updateButtonStates();
    selectFirstItem(from, true);
}

void ListEditor::moveSelectedItemsToRight() { moveSelected(Left); }
void ListEditor::moveSelectedItemsToLeft() { moveSelected(Right); }

void ListEditor::selectFirstItem(ListSide side, bool fallBack) {
    // Guards against values cast into ListSide that are neither of the two named sides.
    if (side != Left && side != Right)
        return;
    QListWidget* own = list(side);
    QListWidget* other = list(side == Left ? Right : Left);
    QListWidget* chosen = nullptr;
    if (own->count() > 0)
        chosen = own;
    else if (fallBack && other->count() > 0)
        chosen = other;
    if (!chosen)
        return;
    QListWidget* cleared = chosen == own ? other : own;
    cleared->clearSelection();
    chosen->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
}

void ListEditor::accept() {
    if (getName().trimmed().isEmpty()) {
        VtExceptionHandler::presenter()->showWarning(this, tr("Invalid name"), tr("A non-empty name must be provided."));
        return;
    }
    QDialog::accept();
}
