#pragma once

#include <QDialog>
#include <QSharedPointer>
#include <QVector>

class MTProcessOutput;
class MTProcessSite;
class QComboBox;
class QHBoxLayout;
class VtSinglePlot;

// Coherence of two of the seven MT channels of one workbench of a processed MT site, over
// frequency. The curve is rebuilt whenever a channel selector changes.
class DialogChanCoherences : public QDialog {
    Q_OBJECT
public:
    DialogChanCoherences(QSharedPointer<MTProcessSite> site, int workbench, QWidget* parent = nullptr);
    ~DialogChanCoherences() override;

    VtSinglePlot* plot() const { return m_plot; }
    QComboBox* channel1() const { return m_channel1; }
    QComboBox* channel2() const { return m_channel2; }
    const QVector<double>& frequencies() const { return m_frequencies; }
    const QVector<double>& coherences() const { return m_coherences; }
    // Start and stop of the site shifted by its time-zone offset, with its time label and duration.
    static QString subtitleOf(const MTProcessSite& site);

public slots:
    void chanCombinationChanged();

protected:
    void populateComboBoxes(QHBoxLayout* layout);
    void loadSettings();
    void saveSettings();
    void closeEvent(QCloseEvent* event) override;

private:
    VtSinglePlot* m_plot = nullptr;
    QComboBox* m_channel1 = nullptr;
    QComboBox* m_channel2 = nullptr;
    MTProcessOutput* m_output = nullptr;
    QVector<double> m_frequencies;
    QVector<double> m_coherences;
};
