#pragma once

#include <QProgressBar>
#include <QString>

// The progress bar of the editor's filter runs: its label before the usual percentage.
class CrossPowerProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit CrossPowerProgressBar(QWidget* parent = nullptr);

    QString text() const override;
    void setLabel(const QString& label) { m_label = label; }
    const QString& label() const { return m_label; }

private:
    QString m_label;
};
