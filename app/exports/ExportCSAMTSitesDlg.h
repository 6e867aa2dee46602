#pragma once

#include "exports/CSAMTSiteExportType.h"

#include <QDialog>
#include <QString>
#include <QStringList>

namespace Ui {
class ExportCSAMTSitesDlg;
}

// Modal choice of how processed CSAMT sites are exported (one data CSV or field CSVs per
// recording) and of the target file.
class ExportCSAMTSitesDlg : public QDialog {
    Q_OBJECT
public:
    ExportCSAMTSitesDlg(const QStringList& names, QWidget* parent = nullptr);
    ~ExportCSAMTSitesDlg() override;

    CSAMTSiteExportType getExportType() const;
    QString getDefaultSaveName() const;
    void populateFileProperties();

    // Chosen target file, valid after acceptance.
    QString filePath;

public slots:
    void accept() override;
    void updateUI();

private:
    Ui::ExportCSAMTSitesDlg* ui;
    QString fileTypeName;
    QString suffix;
    QString fileFilter;
};
