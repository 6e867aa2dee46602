#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <QVector>

class RecordingDataItem;

namespace Ui {
class InstrumentSelfCheck;
}

// The outcome of a receiver's channel self-test recording: each electrode's resistance against
// its acceptance window and each magnetic input's detected sensor, with an acceptance report
// written as PDF. Nothing is saved into the recording.
class InstrumentSelfCheck : public QDialog {
    Q_OBJECT
public:
    // One channel as the dialog judged it; the report uses the same verdict.
    struct ChannelResult {
        QString tag;
        bool electric = false;
        bool enabled = false;
        QString shown; // resistance or detected sensor, as the dialog shows it
        bool passed = false;
    };

    static constexpr double kMinResistance = 952.0;
    static constexpr double kMaxResistance = 1092.0;
    static constexpr const char* kExpectedSensor = "KCR-40H";

    explicit InstrumentSelfCheck(QWidget* parent = nullptr);
    ~InstrumentSelfCheck() override;

    // Folder choice, checks, reading, filling and the modal run.
    void setup();
    // Reads a recording folder into the dialog without running it; throws VtException.
    void loadFolder(const QString& folder);
    void parseRecData();
    void updateLayoutFields();
    void showE3toE5(bool visible);
    void showH4toH6(bool visible);

    // The whole report text from the current form and the channel verdicts.
    QString reportText() const;
    // Renders the report into `path`: the old file is replaced only by a complete PDF. Throws
    // VtException (writing failed) and leaves an existing file as it was on failure.
    void writeReport(const QString& path) const;
    // "KVR-4M" and the like; "Unknown receiver (<number>)" outside the table.
    static QString receiverName(int type);
    static bool resistanceAccepted(double ohms);

    const QVector<ChannelResult>& results() const { return m_results; }

public slots:
    QMessageBox::StandardButton showErrorMessageBox(QString title, QString message);
    void on_generateReport_clicked();

private:
    int receiverType() const;

    Ui::InstrumentSelfCheck* ui;
    RecordingDataItem* m_recording;
    QVector<ChannelResult> m_results;
};
