#pragma once

#include "exports/TDEMSiteExportType.h"

#include <QDialog>
#include <QString>
#include <QStringList>

namespace Ui {
class ExportTDEMSitesDlg;
}

// Modal choice of the USF file that processed TDEM sites are written to; lists the chosen site
// workbenches and asks for the target. Writes nothing itself.
class ExportTDEMSitesDlg : public QDialog {
    Q_OBJECT
public:
    ExportTDEMSitesDlg(const QStringList& names, QWidget* parent = nullptr);
    ~ExportTDEMSitesDlg() override;

    TDEMSiteExportType getExportType() const { return USFExport; }
    QString getDefaultSaveName() const;
    void populateFileProperties();

    // The prompt the TDEM exporter runs: true when accepted, with the target and the type.
    static bool prompt(const QStringList& names, QString* path, int* type);

    // Chosen target file, valid after acceptance.
    QString filePath;

public slots:
    void accept() override;

private:
    Ui::ExportTDEMSitesDlg* ui;
    QString fileTypeName;
    QString suffix;
    QString fileFilter;
};
