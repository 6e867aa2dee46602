#pragma once

#include "vtlib/results/EDIParser.h"
#include "writers/EDIWriter.h"

#include <QDialog>
#include <QString>

namespace Ui {
class MTMergingTool;
}

// The EDI merger: two EDI files, A above a split frequency and B below it, written as one new
// EDI file with A's header, information and measurement texts.
class MTMergingTool : public QDialog {
    Q_OBJECT
public:
    explicit MTMergingTool(QWidget* parent = nullptr);
    ~MTMergingTool() override;

    // Loads file A (0) or B (1); false with the message shown when it cannot be used.
    bool loadFile(int which, const QString& path);
    void setSplitFrequency(double hz);
    // Asks for the target and writes the merged file; false when nothing was written.
    bool merge();
    // Writes the merged file to the path; throws VtException (type 15) when it cannot.
    void mergeTo(const QString& path) const;

    QString coverageText(int which) const;
    QString errorText() const;
    bool mergeEnabled() const;

private:
    void browse(int which);
    void refresh();
    std::map<double, CrossPowerAvgOut> merged() const;
    // Which errors the merged file recomputes because a source does not hold them; empty when none.
    QString recomputedErrorsText() const;
    QString rotationChangeText() const;
    // Which frequencies the merged file has no tipper at, by source, of those it holds (`written`);
    // empty when none.
    QString noTipperText(const EDIWriter& writer, const std::vector<double>& written) const;
    EDIWriter mergedWriter() const;
    // Lines of the merged file's information block beside A's own: B's warnings where the merged
    // file takes frequencies from B, and a change of rotation at the split.
    QStringList mergeNotes() const;

    Ui::MTMergingTool* ui;
    EDIParser m_files[2];
    std::map<double, EDIWriter::Errors> m_errors[2]; // what each file holds of its errors
    std::map<double, EDIWriter::Tipper> m_tipper[2];
    bool m_loaded[2] = {false, false};
    QString m_names[2];
};
