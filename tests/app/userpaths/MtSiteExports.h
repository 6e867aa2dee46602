#pragma once

// Processed MT sites written as File > "Export All MT Processed Sites" writes them, the export
// dialog's choices clicked as the user clicks them.

#include "UserPathFixture.h"

#include "exports/ExportProcessSitesDlg.h"
#include "exports/MTSiteExportType.h"
#include "sitebrowser/ProcessSiteTab.h"
#include "support/ModalDriver.h"
#include "support/TempDir.h"

#include <QAbstractButton>
#include <QComboBox>

#include <map>

namespace userpaths {

inline QString readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// From the MT section on: frequencies, impedances, their variances, resistivity and phase errors
// and the spectra. The head and information block name the project and the day of writing.
inline QString resultPart(const QString& edi) {
    const int at = edi.indexOf(">=MTSECT");
    return at < 0 ? QString() : edi.mid(at);
}

class MtSiteExports {
public:
    // The answers of the file dialogs go to `answers`, the fixture's queue.
    explicit MtSiteExports(QList<QStringList>& answers) : m_answers(answers) {}

    // Every MT site of the page written with the format picked by the dialog's buttons into a new
    // folder; file name -> contents (an archive's path). One file takes the name given.
    // `infoLayout`: the index picked in "INFO layout:" (Compact, Full JSON, No Info Section);
    // the dialog's own choice when negative.
    std::map<QString, QString> all(ProjectWindow& window, const QStringList& buttons, const QString& name,
                                   int infoLayout = -1) {
        const QString folder = QString::fromStdString(m_dir.path()) + "/" + QString::number(++m_count);
        QDir().mkpath(folder);
        int workbenches = 0;
        for (const QSharedPointer<MTProcessSite>& site : window.getAvailableMTSites())
            workbenches += site->getOutputContainer().size();
        // Several files go to a folder; one, or an archive, to the file chosen.
        const bool archive = buttons.contains("exportVtzipRadioBtn");
        m_answers << QStringList{workbenches > 1 && !archive ? folder : folder + "/" + name};
        ModalDriver driver(60000);
        driver.then([](QWidget* w) { return qobject_cast<ExportProcessSitesDlg*>(w) != nullptr; },
                    [buttons, infoLayout](QWidget* w) {
                        for (const QString& name : buttons)
                            w->findChild<QAbstractButton*>(name)->click();
                        if (infoLayout >= 0)
                            w->findChild<QComboBox*>("infoLayoutComboBox")->setCurrentIndex(infoLayout);
                        qobject_cast<QDialog*>(w)->accept();
                    });
        window.getMTSiteTab()->exportSites(false, EDIExport);
        EXPECT_TRUE(driver.done());
        std::map<QString, QString> files;
        for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files))
            files[file.fileName()] = archive ? file.absoluteFilePath() : readText(file.absoluteFilePath());
        return files;
    }
    std::map<QString, QString> edi(ProjectWindow& window, int infoLayout = -1) {
        return all(window, {"exportMtExchangeRadioBtn", "exportEDIRadioBtn"}, "site.edi", infoLayout);
    }
    std::map<QString, QString> plt(ProjectWindow& window) {
        return all(window, {"exportMtExchangeRadioBtn", "exportPLTRadioBtn"}, "site.plt");
    }

private:
    QList<QStringList>& m_answers;
    orvtest::TempDir m_dir{"orv_exports"};
    int m_count = 0;
};

} // namespace userpaths
