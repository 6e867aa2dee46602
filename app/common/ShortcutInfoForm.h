#pragma once

#include "ui_ShortcutInfoForm.h"

#include <QDialog>
#include <QKeySequence>

class QGridLayout;

// A non-modal dialog listing keyboard shortcuts on tabs: what each does, its keys and
// an information button with a longer explanation.
class ShortcutInfoForm : public QDialog {
    Q_OBJECT
public:
    explicit ShortcutInfoForm(QWidget* parent = nullptr);

    // Returns the new tab's index.
    int addTab(const QString& title);
    void addShortcut(const QString& description, const QKeySequence& sequence, int tabIndex,
                     const QString& tooltip = QString(), bool setFocus = false);
    void addShortcut(const QString& description, QKeySequence::StandardKey key, int tabIndex,
                     const QString& tooltip = QString(), bool setFocus = false);

    QTabWidget* tabWidget() const { return ui.tabWidget; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QGridLayout* gridOfTab(int index) const;

    Ui::ShortcutInfoForm ui;
};
