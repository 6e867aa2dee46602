/*
 * Builds a shortcut list tab by tab. addTab makes a page with a grid layout that gridOfTab later
 * finds, addShortcut appends a row of description, keys and information button to that grid, and
 * showEvent pads each grid. A tab must exist before shortcuts go on it.
 */
#include "common/ShortcutInfoForm.h"

#include "ui_ShortcutInfoForm.h"

#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QToolTip>

namespace {
// QGridLayout reports one row even when it is empty, so an empty grid starts at row 0.
int nextRow(const QGridLayout* grid) {
    return grid->count() == 0 ? 0 : grid->rowCount();
}
} // namespace

ShortcutInfoForm::ShortcutInfoForm(QWidget* parent) : QDialog(parent), ui(new Ui::ShortcutInfoForm) {
    ui->setupUi(this);
}

ShortcutInfoForm::~ShortcutInfoForm() = default;

QTabWidget* ShortcutInfoForm::tabWidget() const {
    return ui->tabWidget;
}

int ShortcutInfoForm::addTab(const QString& title) {
    auto* page = new QWidget;
    new QGridLayout(page);
    return ui->tabWidget->addTab(page, title);
}

QGridLayout* ShortcutInfoForm::gridOfTab(int index) const {
    QWidget* page = ui->tabWidget->widget(index);
    // Null when the index has no page or the page is not laid out by a grid.
    return page ? qobject_cast<QGridLayout*>(page->layout()) : nullptr;
}

void ShortcutInfoForm::addShortcut(const QString& description, const QKeySequence& sequence, int tabIndex,
                                   const QString& tooltip, bool setFocus) {
    if (ui->tabWidget->count() == 0) {
        qDebug() << "must create a new tab before adding new shortcuts";
        return;
    }
    if (tabIndex < 0 || tabIndex >= ui->tabWidget->count()) {
        qDebug().noquote().nospace() << "invalid index " << tabIndex;
        return;
    }
    QGridLayout* grid = gridOfTab(tabIndex);
    QWidget* page = ui->tabWidget->widget(tabIndex);
    const int row = nextRow(grid);

    // NativeText writes the keys as the platform does; read-only and frameless, it looks like text
    // but can still be selected and copied.
    auto* keys = new QLineEdit(sequence.toString(QKeySequence::NativeText), page);
    keys->setFrame(false);
    keys->setReadOnly(true);

    auto* info =
        new QPushButton(QIcon(QStringLiteral(":/icons/fugue/information-white.png")), QString(), page);
    info->setToolTip(tooltip);
    info->setEnabled(!tooltip.isEmpty());
    // Off, so pressing Enter in the dialog does not press an information button.
    info->setAutoDefault(false);
    if (setFocus)
        info->setFocus();
    // A click shows the explanation just right of and below the button's corner, so it can be read
    // without hovering; the button is the context, so the connection goes with it.
    connect(info, &QPushButton::clicked, info,
            [info] { QToolTip::showText(info->mapToGlobal(QPoint(20, 10)), info->toolTip(), info); });

    grid->addWidget(new QLabel(description, page), row, 0);
    grid->addWidget(keys, row, 1);
    grid->addWidget(info, row, 2);
}

void ShortcutInfoForm::addShortcut(const QString& description, QKeySequence::StandardKey key, int tabIndex,
                                   const QString& tooltip, bool setFocus) {
    addShortcut(description, QKeySequence(key), tabIndex, tooltip, setFocus);
}

void ShortcutInfoForm::showEvent(QShowEvent* event) {
    // Keeps the rows at the top of each tab.
    for (int i = 0; i < ui->tabWidget->count(); ++i) {
        // Each showing adds a spacer in the next free row, and that spacer takes the spare height.
        if (QGridLayout* grid = gridOfTab(i))
            grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding),
                          nextRow(grid), 0);
    }
    QDialog::showEvent(event);
}
