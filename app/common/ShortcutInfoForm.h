#pragma once

#include <QDialog>
#include <QKeySequence>

#include <memory>

class QGridLayout;
class QTabWidget;

namespace Ui {
class ShortcutInfoForm;
}

// A non-modal dialog listing keyboard shortcuts on tabs: what each does, its keys and
// an information button with a longer explanation.
class ShortcutInfoForm : public QDialog {
    Q_OBJECT
public:
    explicit ShortcutInfoForm(QWidget* parent = nullptr);
    ~ShortcutInfoForm() override;

    // Returns the new tab's index.
    int addTab(const QString& title);
    void addShortcut(const QString& description, const QKeySequence& sequence, int tabIndex,
                     const QString& tooltip = QString(), bool setFocus = false);
    void addShortcut(const QString& description, QKeySequence::StandardKey key, int tabIndex,
                     const QString& tooltip = QString(), bool setFocus = false);

    QTabWidget* tabWidget() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QGridLayout* gridOfTab(int index) const;

    // Held by pointer so that the generated form stays private to this library.
    std::unique_ptr<Ui::ShortcutInfoForm> ui;
};
