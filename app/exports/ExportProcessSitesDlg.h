#pragma once

#include "exports/ExportInfoSection.h"
#include "exports/MTSiteExportType.h"

#include <QDialog>
#include <QString>
#include <QStringList>

namespace Ui {
class ExportProcessSitesDlg;
}

// Modal choice of how processed MT sites are exported (CSV, KML, archive, MT exchange files or
// a report) and of the target file or folder. `entries` and `projectName` must outlive it.
class ExportProcessSitesDlg : public QDialog {
    Q_OBJECT
public:
    ExportProcessSitesDlg(const QStringList& entries, const QString& projectName, int legacyCount,
                          MTSiteExportType type, QWidget* parent = nullptr);
    ~ExportProcessSitesDlg() override;

    MTSiteExportType getExportType() const;
    ExportInfoSection getExportedInfoSectionType() const;
    bool includeTitlePage() const;
    bool includeCalPage() const;
    bool includeMapPage() const;
    bool includePlotPage() const;

    void populateFileProperties();
    QString getDefaultSaveName() const;
    void loadSettings();
    void saveSettings();

    // Chosen target, valid after acceptance; `fileName` is empty when a folder was asked for.
    QString folder;
    QString fileName;

public slots:
    void accept() override;
    void updateUI();

private:
    Ui::ExportProcessSitesDlg* ui;
    const QStringList& entries;
    const QString& projectName;
    QString fileTypeName;
    QString suffix;
    QString fileFilter;
};
