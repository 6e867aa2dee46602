/*
 * Builds what the MT, CSAMT and TDEM site export dialogs share: a count title whose plural ending
 * follows the count, a file filter, and the question for the target file. askFile passes
 * contextKey, so every site export opens in the same remembered folder.
 */
#include "exports/SiteExportTarget.h"

#include "common/VtFileDialog.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>

namespace SiteExportTarget {

const char* const contextKey = "ExportProcessSitesDlg";

QString countTitle(int count) {
    return QCoreApplication::translate("SiteExportTarget", "Target Sites - (%1 item%2 to export)")
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

QString fileFilter(const QString& fileTypeName, const QString& suffix) {
    return QStringLiteral("%1 Files (*%2)").arg(fileTypeName, suffix);
}

QString askFile(QWidget* parent, const QString& fileTypeName, const QString& startName, const QString& filter,
                const QString& suffix) {
    const QString chosen = VtFileDialog::getSaveFileName(
        QLatin1String(contextKey), parent,
        QCoreApplication::translate("SiteExportTarget", "Select target %1").arg(fileTypeName), startName,
        QCoreApplication::translate("SiteExportTarget", filter.toUtf8().constData()), nullptr,
        QFileDialog::DontConfirmOverwrite, suffix, QCoreApplication::translate("SiteExportTarget", "Accept"));
    const QFileInfo info(chosen);
    // A cancelled dialog gives an empty string, and a path ending in a separator also has no file
    // name, so both come back empty.
    return info.fileName().isEmpty() ? QString() : info.filePath();
}

} // namespace SiteExportTarget
