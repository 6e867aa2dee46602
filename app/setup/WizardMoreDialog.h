#pragma once

#include <QDialog>
#include <QPixmap>
#include <QString>

class QGridLayout;
class QPushButton;

// The details pop-up of the set-up wizard's summary: caption and value rows (a value "tick" or
// "cross" shows the picture), then the page's warnings, with OK always below the last row.
class WizardMoreDialog : public QDialog {
    Q_OBJECT
public:
    WizardMoreDialog(const QString& title, QWidget* parent = nullptr);

    void addRow(const QString& caption, const QString& value);
    void addWarningRow(const QString& text, const QPixmap& icon);

    int rowCount() const { return m_rowCount; }
    QGridLayout* grid() const { return m_layout; }
    QPushButton* okButton() const { return m_okButton; }
    // The least width that shows the whole title: its width at 24 points plus 50 pixels.
    static int minimumWidthFor(const QString& title);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void placeOk();

    int m_rowCount = 0;
    QPixmap m_tickPixmap;
    QPixmap m_crossPixmap;
    QGridLayout* m_layout;
    QPushButton* m_okButton;
};
