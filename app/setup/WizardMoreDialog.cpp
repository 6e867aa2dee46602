/*
 * Builds the details dialog row by row in a grid. Each addRow or addWarningRow writes at
 * m_rowCount, and placeOk then moves OK to the row below and advances the count. The minimum width
 * is set when the dialog is shown, from its title at that moment.
 */
#include "setup/WizardMoreDialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

WizardMoreDialog::WizardMoreDialog(const QString& title, QWidget* parent)
    : QDialog(parent), m_tickPixmap(QStringLiteral(":/icons/fugue/tick.png")),
      m_crossPixmap(QStringLiteral(":/icons/fugue/cross.png")), m_layout(new QGridLayout),
      m_okButton(new QPushButton(tr("OK"), this)) {
    setWindowTitle(title);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    // OK sits at row 0, column 2, until the first row is added.
    m_layout->addWidget(m_okButton, 0, 2);
    setLayout(m_layout);
}

void WizardMoreDialog::placeOk() {
    m_layout->removeWidget(m_okButton);
    // Example: the first row is written at row 0, OK moves to row 1 and the count becomes 1, so
    // the next row replaces OK's place and OK moves to row 2.
    m_layout->addWidget(m_okButton, m_rowCount + 1, 1);
    ++m_rowCount;
}

void WizardMoreDialog::addRow(const QString& caption, const QString& value) {
    auto* captionLabel = new QLabel(caption, this);
    auto* valueLabel = new QLabel(this);
    // The exact strings "cross" and "tick" choose a picture; any other value is shown as text.
    if (value == QLatin1String("cross"))
        valueLabel->setPixmap(m_crossPixmap);
    else if (value == QLatin1String("tick"))
        valueLabel->setPixmap(m_tickPixmap);
    else
        valueLabel->setText(value);
    m_layout->addWidget(captionLabel, m_rowCount, 0);
    m_layout->addWidget(valueLabel, m_rowCount, 1);
    placeOk();
}

void WizardMoreDialog::addWarningRow(const QString& text, const QPixmap& icon) {
    auto* box = new QHBoxLayout;
    auto* iconLabel = new QLabel(this);
    iconLabel->setPixmap(icon);
    iconLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    box->addWidget(iconLabel);
    box->addWidget(new QLabel(text, this));
    // The warning spans both the caption and the value columns.
    m_layout->addLayout(box, m_rowCount, 0, 1, 2);
    placeOk();
}

int WizardMoreDialog::minimumWidthFor(const QString& title) {
    QFont font = QApplication::font();
    font.setPointSize(24);
    return QFontMetrics(font).horizontalAdvance(title) + 50;
}

void WizardMoreDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Set after the base show, so a title changed after construction still counts.
    setMinimumWidth(minimumWidthFor(windowTitle()));
}
