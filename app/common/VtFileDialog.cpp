/*
 * Static helpers that open Qt's own, non-native dialog for files, folders and project folders,
 * remember the last shown folder per key in QSettings, and check the chosen names. If an answerer
 * is set, every file and plain-folder getter returns its reply without showing a dialog; the
 * project-folder getters do not consult it. Otherwise a getter builds the sidebar and start path,
 * sets the dialog up, runs it, validates the result and stores the shown folder under the key.
 * Read and write failures are thrown as VtException; name errors and partial read failures are
 * shown in message boxes.
 */
#include "common/VtFileDialog.h"

#include "common/OrvantaIconProvider.h"
#include "common/VeltropUtil.h"
#include "common/VtNewProjectDialog.h"

#include "vtlib/base/VtException.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QStyle>
#include <QTemporaryFile>
#include <QTreeView>

#include <algorithm>

namespace {
// Translation context fixed to VtFileDialog, so these free helpers share the class's translations.
QString tr(const char* text) {
    return QCoreApplication::translate("VtFileDialog", text);
}

// Parentless and modal: blocks until the user closes it.
void showCritical(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    box.exec();
}

// Shared set-up of the folder dialogs.
void setUpFolderDialog(QFileDialog& dlg, QFileDialog::Options options, const QList<QUrl>& sidebar,
                       OrvantaIconProvider* icons) {
    // ShowDirsOnly and DontUseNativeDialog are always added to the caller's options; the
    // child-widget lookups below only find something in Qt's own dialog.
    dlg.setOptions(options | QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog |
                   QFileDialog::HideNameFilterDetails);
    dlg.setViewMode(QFileDialog::Detail);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setSidebarUrls(sidebar);
    // Emptied so that no filter entries show in a dialog that picks folders.
    if (auto* types = dlg.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        types->clear();
    if (auto* tree = dlg.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        tree->setRootIsDecorated(true);
        tree->setItemsExpandable(true);
        tree->setDragEnabled(false);
    }
    // The dialog does not take ownership of the provider, so each caller keeps it on its stack for
    // the whole run.
    dlg.setIconProvider(icons);
    // Called after the detail view is set, because fitColumns needs the tree's four header
    // sections.
    VtFileDialog::fitColumns(dlg);
}

// Shared set-up of the file dialogs.
void setUpFileDialog(QFileDialog& dlg, QFileDialog::AcceptMode mode, QFileDialog::FileMode fileMode,
                     QFileDialog::Options options, const QString* selectedFilter,
                     const QString& defaultSuffix, const QList<QUrl>& sidebar, OrvantaIconProvider* icons) {
    // Only the non-native flag is added here; file dialogs keep their name filters and filter
    // details.
    dlg.setOptions(options | QFileDialog::DontUseNativeDialog);
    // A null pointer leaves Qt's default filter selected. The filter the user ends up choosing is
    // never written back through this pointer.
    if (selectedFilter)
        dlg.selectNameFilter(*selectedFilter);
    dlg.setDefaultSuffix(defaultSuffix);
    dlg.setViewMode(QFileDialog::Detail);
    dlg.setAcceptMode(mode);
    dlg.setFileMode(fileMode);
    dlg.setSidebarUrls(sidebar);
    dlg.setIconProvider(icons);
    VtFileDialog::fitColumns(dlg);
}

// Readable means it can be opened for reading right now; the probe closes the file when it goes
// out of scope.
bool isReadable(const QString& file) {
    QFile probe(file);
    return probe.open(QIODevice::ReadOnly);
}

// Appends the default suffix unless the name already ends with it (case-sensitive).
QString withSuffix(const QString& file, const QString& suffix) {
    // An empty suffix leaves the name unchanged. With suffix csv, report.csv stays as it is and
    // report becomes report.csv. The test has no dot, so reportcsv also counts as already ending
    // in csv.
    if (suffix.isEmpty() || file.endsWith(suffix))
        return file;
    return file + '.' + suffix;
}

// A name not yet used by a plain file of the folder: report.csv, report(1).csv, ...
// A name without a suffix gets no trailing dot: notes(1), not notes(1).
QString freeName(const QString& file) {
    const QFileInfo info(file);
    const QDir folder = info.absoluteDir();
    // The base is everything before the first dot and the suffix is everything after it, so
    // data.tar.gz becomes data(1).tar.gz.
    const QString base = info.fileName().section('.', 0, 0);
    const QString suffix = info.fileName().section('.', 1);
    // Only plain files count, so a folder called report.csv does not force a new number; symlinks
    // are not listed either.
    const QStringList taken = folder.entryList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    QString name = info.fileName();
    // A free name is returned as it is. If report.csv and report(1).csv are both taken, the loop
    // stops at report(2).csv.
    for (int n = 1; taken.contains(name); ++n)
        name = base + '(' + QString::number(n) + ')' + (suffix.isEmpty() ? QString() : '.' + suffix);
    return folder.absolutePath() + '/' + name;
}
} // namespace

// Appended to the caller's key to form the settings value name, inside a group that has the same
// key.
const QString VtFileDialog::SETTINGS_SUFFIX = QStringLiteral("FileDlg");

// Characters reserved in Windows file names; containsInvalidCharacters also checks for a newline.
const QStringList VtFileDialog::illegalChars = {"<", ">", ":", "\"", "/", "\\", "|", "?", "*"};

// Windows device names plus the two dot entries; a name must match exactly, case included, to be
// refused.
const QStringList VtFileDialog::illegalFileNames = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8",
    "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9", ".",    ".."};

// Grows the Size, Type and Date columns to fit their content, then widens the dialog so every
// visible column fits beside the sidebar, but never past the screen's available width. Returns
// without change when the tree or its file model is missing.
void VtFileDialog::fitColumns(QFileDialog& dlg) {
    auto* tree = dlg.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* files = dlg.findChild<QFileSystemModel*>();
    if (!tree || !files)
        return;
    QHeaderView* header = tree->header();
    // Column order of QFileSystemModel in the detail view.
    enum { Name, Size, Type, Date };
    if (header->count() <= Date)
        return;
    // The model shows dates in the locale's short form; a late date of the year is among the widest.
    const QString date =
        QLocale().toString(QDateTime(QDate(2000, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat);
    // Twice the header margin plus 16 pixels, so the sample date has room around it in its
    // section.
    const int margin = 2 * tree->style()->pixelMetric(QStyle::PM_HeaderMargin) + 16;
    header->resizeSection(Date, std::max({header->sectionSize(Date), header->sectionSizeHint(Date),
                                          tree->fontMetrics().horizontalAdvance(date) + margin}));
    // Size and Type are grown to their section hint and are never shrunk.
    for (int c : {Size, Type})
        header->resizeSection(c, std::max(header->sectionSize(c), header->sectionSizeHint(c)));
    // Entries longer than the samples, once the folder is read.
    QObject::connect(files, &QFileSystemModel::directoryLoaded, tree, [tree] {
        for (int c : {Size, Type, Date})
            tree->setColumnWidth(c, std::max(tree->columnWidth(c),
                                             static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(c)));
    });
    // The dialog holds its columns beside the sidebar, within the screen.
    int columns = 0;
    for (int c = 0; c < header->count(); ++c)
        if (!tree->isColumnHidden(c))
            columns += header->sectionSize(c);
    auto* sidebar = dlg.findChild<QWidget*>(QStringLiteral("sidebar"));
    // The sidebar's width, both frame edges, a vertical scroll bar and 48 pixels of slack.
    const int around = (sidebar ? sidebar->sizeHint().width() : 0) + tree->frameWidth() * 2 +
                       tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 48;
    // The dialog only ever grows; the available width of its screen caps it when the dialog has a
    // screen.
    int width = std::max(dlg.width(), columns + around);
    if (const QScreen* screen = dlg.screen())
        width = std::min(width, screen->availableGeometry().width());
    dlg.resize(width, dlg.height());
}

// ---------------------------------------------------------------------------
// Name rules

bool VtFileDialog::containsInvalidCharacters(QString* name, RepalceIllegalCharMethod method) {
    // A local copy, so the newline is checked without joining illegalChars, the list that
    // validateFileName shows in its message.
    QStringList reserved = illegalChars;
    reserved.append(QStringLiteral("\n"));
    bool found = false;
    for (const QString& c : reserved) {
        if (!name->contains(c))
            continue;
        found = true;
        // Every reserved character is visited even after a hit, so a replacing method cleans all
        // of them in one call. For example, a<b>:c with ReplaceWithSimilar becomes a(b)_c.
        switch (static_cast<unsigned>(method)) {
        case DetectOnly:
            break;
        case RemoveIllegal:
            name->remove(c);
            break;
        case ReplaceWithSpace:
            name->replace(c, QStringLiteral(" "));
            break;
        case ReplaceWithSimilar:
            if (c == QLatin1String("<"))
                name->replace(c, QStringLiteral("("));
            else if (c == QLatin1String(">"))
                name->replace(c, QStringLiteral(")"));
            else if (c == QLatin1String("\""))
                name->replace(c, QStringLiteral("'"));
            else
                name->replace(c, QStringLiteral("_"));
            break;
        // An unknown method still returns true for found, but leaves the name unchanged.
        default:
            qWarning() << "Unsupported RepalceIllegalCharMethod in VtFileDialog::containsInvalidCharacters";
            break;
        }
    }
    return found;
}

// Shows a critical message box and returns false at the first rule that fails, in this order:
// blank name, reserved character, reserved name.
bool VtFileDialog::validateFileName(const QString& name) {
    // Only blank or whitespace-only names fail here. getFileName passes the part before the first
    // dot, so .hidden arrives empty and gets this message.
    if (name.trimmed().isEmpty()) {
        showCritical(tr("Invalid Filename"),
                     tr("Empty filenames or filenames starting with '.' are not allowed."));
        return false;
    }
    // Copied because the check takes a mutable pointer, while name is const.
    QString copy = name;
    if (containsInvalidCharacters(&copy, DetectOnly)) {
        showCritical(tr("Invalid Filename"), tr("File name must not contain reserved characters: ") +
                                                 illegalChars.join(QStringLiteral(", ")));
        return false;
    }
    // Exact, case-sensitive match: CON is refused, con is accepted.
    if (checkForillegalFileName(name)) {
        showCritical(tr("Unsupported Filename"), tr("File name must not be reserved filenames: ") +
                                                     illegalFileNames.join(QStringLiteral(", ")));
        return false;
    }
    return true;
}

bool VtFileDialog::checkForillegalFileName(const QString& name) {
    return illegalFileNames.contains(name);
}

// ---------------------------------------------------------------------------
// Remembered folder and sidebar

VtFileDialog::Answerer& VtFileDialog::answerer() {
    // Function-local static: one answerer for the whole program, created on first use.
    static Answerer a;
    return a;
}

void VtFileDialog::setAnswerer(Answerer a) {
    // Setting an empty answerer brings back the real dialogs.
    answerer() = std::move(a);
}

// Stored in a group named by the key under key plus FileDlg; for key Export that is
// Export/ExportFileDlg. A missing value gives an empty string.
QString VtFileDialog::rememberedFolder(const QString& key) {
    QSettings settings;
    settings.beginGroup(key);
    return settings.value(key + SETTINGS_SUFFIX).toString();
}

void VtFileDialog::rememberFolder(const QString& key, const QString& folder) {
    QSettings settings;
    settings.beginGroup(key);
    settings.setValue(key + SETTINGS_SUFFIX, folder);
}

// The sidebar lists the file: entry, Desktop, Documents, home, then extra mounted volumes, and
// last the remembered folder. The start path is home, replaced by the remembered folder when it is
// readable, then by the caller's path when that is a folder, or extended by it otherwise.
void VtFileDialog::populateSidebarURLAndLoadToDirPath(QList<QUrl>& sidebar, QString& startPath,
                                                      const QString& remembered,
                                                      const QString& callerStartPath, bool saveMode) {
    sidebar.clear();
    sidebar.append(QUrl(QStringLiteral("file:")));
    sidebar.append(QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)));
    sidebar.append(QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
    const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    sidebar.append(QUrl::fromLocalFile(home));

    const QStorageInfo root = QStorageInfo::root();
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        // Skips the root file system itself, along with pseudo file systems picked out by device
        // name.
        if (volume.device() == root.device() && volume.rootPath() == root.rootPath())
            continue;
        if (volume.device() == "none" || volume.device() == "tmpfs")
            continue;
        if (volume.displayName() == QLatin1String("SYSTEM"))
            continue;
        // Read-only volumes are offered only to dialogs that open.
        if (volume.isReadOnly() && saveMode)
            continue;
        sidebar.append(QUrl::fromLocalFile(volume.rootPath()));
    }

    startPath = home;
    // A remembered folder that is gone or unreadable is ignored: home stays the start and the
    // sidebar gets no entry for it.
    if (!remembered.isEmpty() && QFileInfo(remembered).isReadable()) {
        startPath = remembered;
        sidebar.append(QUrl::fromLocalFile(remembered));
    }

    if (!callerStartPath.isEmpty()) {
        // A folder given by the caller takes precedence over the remembered one.
        if (QFileInfo(callerStartPath).isDir()) {
            startPath = callerStartPath;
        } else {
            // A proposed file name: only its reserved characters (separators included) go.
            QString name = callerStartPath;
            containsInvalidCharacters(&name, RemoveIllegal);
            // Separators are removed too, so a caller path a/b.csv, starting from home, becomes
            // home/ab.csv.
            startPath = startPath + '/' + name;
        }
    }
}

// ---------------------------------------------------------------------------
// Files

QString VtFileDialog::getOpenFileName(const QString& key, QWidget* parent, const QString& caption,
                                      const QString& dir, const QString& filter, QString* selectedFilter,
                                      QFileDialog::Options options, const QString& defaultSuffix) {
    return getFileName(key, parent, QFileDialog::AcceptOpen, caption, dir, filter, selectedFilter, options,
                       defaultSuffix, QString());
}

QString VtFileDialog::getSaveFileName(const QString& key, QWidget* parent, const QString& caption,
                                      const QString& dir, const QString& filter, QString* selectedFilter,
                                      QFileDialog::Options options, const QString& defaultSuffix,
                                      const QString& acceptText) {
    return getFileName(key, parent, QFileDialog::AcceptSave, caption, dir, filter, selectedFilter, options,
                       defaultSuffix, acceptText);
}

QString VtFileDialog::getFileName(const QString& key, QWidget* parent, QFileDialog::AcceptMode mode,
                                  const QString& caption, const QString& dir, const QString& filter,
                                  QString* selectedFilter, QFileDialog::Options options,
                                  const QString& defaultSuffix, const QString& acceptText) {
    if (answerer())
        return answerer()({QStringLiteral("getFileName"), key, caption, dir, filter, options}).value(0);
    const bool save = mode == QFileDialog::AcceptSave;
    QList<QUrl> sidebar;
    QString startPath;
    populateSidebarURLAndLoadToDirPath(sidebar, startPath, rememberedFolder(key), dir, save);

    OrvantaIconProvider icons;
    QFileDialog dlg(parent, caption, startPath, filter);
    // Saving accepts names that are not on disk yet; opening requires a file that exists.
    setUpFileDialog(dlg, mode, save ? QFileDialog::AnyFile : QFileDialog::ExistingFile, options,
                    selectedFilter, defaultSuffix, sidebar, &icons);
    if (!acceptText.isEmpty())
        dlg.setLabelText(QFileDialog::Accept, acceptText);

    QString file;
    // Repeats until a name passes validation. A refused name shows its message and reopens the
    // dialog; cancel returns an empty string.
    for (;;) {
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return QString();
        file = dlg.selectedFiles().first();
        // The rules apply to the base name: CON.txt is refused, .hidden has an empty base.
        if (validateFileName(QFileInfo(file).fileName().section('.', 0, 0)))
            break;
    }
    // Also applied when opening, so a chosen name without the suffix is probed as the name plus
    // the suffix.
    file = withSuffix(file, dlg.defaultSuffix());

    if (!save) {
        // Thrown after the dialog closes; the folder is not remembered in that case.
        if (!isReadable(file))
            throw VtException(
                VeltropUtil::getExceptionFileErrorMsg(VT_READING_FAILED, QFileInfo(file).absoluteFilePath()),
                VT_LOCATION("common/VtFileDialog.cpp"), VT_READING_FAILED);
    } else {
        // With DontConfirmOverwrite an existing file is never replaced: the name moves to a free
        // numbered variant from freeName.
        if (options.testFlag(QFileDialog::DontConfirmOverwrite))
            file = freeName(file);
        const QFileInfo info(file);
        if (info.exists()) {
            // Append mode: the probe leaves the file and its content as they are.
            QFile probe(file);
            // Opening fails for read-only or locked files, which are then reported as a write
            // failure.
            if (!probe.open(QIODevice::WriteOnly | QIODevice::Append))
                throw VtException(
                    VeltropUtil::getExceptionFileErrorMsg(VT_WRITING_FAILED, info.absoluteFilePath()),
                    VT_LOCATION("common/VtFileDialog.cpp"), VT_WRITING_FAILED);
            probe.close();
        }
        const QString folder = info.absolutePath();
        if (!VeltropUtil::isPathWritable(folder)) {
            // A folder that does not exist is reported as an invalid directory, an existing one as
            // not writable.
            const VtExceptionType type = QFileInfo(folder).isDir() ? VT_WRITING_FAILED : VT_INVALID_DIRECTORY;
            throw VtException(VeltropUtil::getExceptionFileErrorMsg(type, folder),
                              VT_LOCATION("common/VtFileDialog.cpp"), type);
        }
    }
    // Stores the folder the dialog shows, not necessarily the chosen file's folder. canonicalPath
    // is empty when that folder no longer exists.
    rememberFolder(key, dlg.directory().canonicalPath());
    return file;
}

QStringList VtFileDialog::getOpenFileNames(const QString& key, QWidget* parent, const QString& caption,
                                           const QString& dir, const QString& filter, QString* selectedFilter,
                                           QFileDialog::Options options, const QString& defaultSuffix) {
    return getFileNames(key, parent, caption, dir, filter, selectedFilter, options, defaultSuffix);
}

QStringList VtFileDialog::getFileNames(const QString& key, QWidget* parent, const QString& caption,
                                       const QString& dir, const QString& filter, QString* selectedFilter,
                                       QFileDialog::Options options, const QString& defaultSuffix) {
    if (answerer())
        return answerer()({QStringLiteral("getFileNames"), key, caption, dir, filter, options});
    QList<QUrl> sidebar;
    QString startPath;
    populateSidebarURLAndLoadToDirPath(sidebar, startPath, rememberedFolder(key), dir, false);

    OrvantaIconProvider icons;
    QFileDialog dlg(parent, caption, startPath, filter);
    setUpFileDialog(dlg, QFileDialog::AcceptOpen, QFileDialog::ExistingFiles, options, selectedFilter,
                    defaultSuffix, sidebar, &icons);

    if (dlg.exec() != QDialog::Accepted)
        return QStringList();
    // Remembered before the files are checked, so the folder is kept even when every file fails.
    rememberFolder(key, dlg.directory().canonicalPath());

    QStringList result;
    QStringList failed;
    for (const QString& chosen : dlg.selectedFiles()) {
        // The name returned is the one probed.
        const QString file = withSuffix(chosen, dlg.defaultSuffix());
        (isReadable(file) ? result : failed).append(file);
    }
    if (failed.isEmpty())
        return result;

    // All failed names go into one message, one per line, with native separators.
    const QString message = QString::fromStdString(VeltropUtil::getExceptionFileErrorMsg(
        VT_READING_FAILED, QDir::toNativeSeparators(failed.join(QStringLiteral(",\n")))));
    // If none are readable, shows an error and returns an empty list. If some are readable, shows
    // a warning and returns those in the dialog's order.
    if (result.isEmpty()) {
        QMessageBox box(QMessageBox::Critical, tr("Read Failed"), message, QMessageBox::Close);
        box.exec();
        return QStringList();
    }
    QMessageBox box(QMessageBox::Warning, tr("Could not open some files"),
                    message + '\n' + tr("Opening the rest of files."), QMessageBox::Ok);
    box.exec();
    return result;
}

// ---------------------------------------------------------------------------
// Folders

QString VtFileDialog::getExistingDirectory(const QString& key, QWidget* parent, const QString& caption,
                                           const QString& dir, QFileDialog::Options options) {
    if (answerer())
        return answerer()({QStringLiteral("getExistingDirectory"), key, caption, dir, QString(), options}).value(0);
    QList<QUrl> sidebar;
    QString startPath;
    populateSidebarURLAndLoadToDirPath(sidebar, startPath, rememberedFolder(key), dir, false);

    OrvantaIconProvider icons;
    QFileDialog dlg(parent, caption, startPath, QString());
    setUpFolderDialog(dlg, options, sidebar, &icons);

    if (dlg.exec() != QDialog::Accepted)
        return QString();
    rememberFolder(key, dlg.directory().canonicalPath());
    // What the user typed or selected; the shown folder only when nothing was.
    const QStringList chosen = dlg.selectedFiles();
    const QString picked = chosen.isEmpty() ? dlg.directory().absolutePath() : chosen.first();
    // canonicalFilePath resolves links and is empty for a path that does not exist, such as a
    // typed new name; the picked path is kept in that case.
    const QString canonical = QFileInfo(picked).canonicalFilePath();
    const QString folder = canonical.isEmpty() ? picked : canonical;

    // Unless ReadOnly is requested, the folder must accept a new file; QTemporaryFile deletes its
    // probe when it goes out of scope.
    if (!options.testFlag(QFileDialog::ReadOnly)) {
        // A uniquely named probe never touches an entry the folder already holds.
        QTemporaryFile probe(folder + QStringLiteral("/temp_XXXXXX"));
        if (!probe.open())
            throw VtException(VeltropUtil::getExceptionFileErrorMsg(VT_WRITING_FAILED, folder),
                              VT_LOCATION("common/VtFileDialog.cpp"), VT_WRITING_FAILED);
    }

    return folder;
}

QStringList VtFileDialog::getExistingDirectories(const QString& key, QWidget* parent, const QString& caption,
                                                 const QString& dir, QFileDialog::Options options) {
    if (answerer())
        return answerer()({QStringLiteral("getExistingDirectories"), key, caption, dir, QString(), options});
    QList<QUrl> sidebar;
    QString startPath;
    populateSidebarURLAndLoadToDirPath(sidebar, startPath, rememberedFolder(key), dir, false);

    OrvantaIconProvider icons;
    QFileDialog dlg(parent, caption, startPath, QString());
    setUpFolderDialog(dlg, options, sidebar, &icons);
    // Lets several folders be selected. Unlike getExistingDirectory, the result gets no write
    // check and no canonical form.
    if (auto* tree = dlg.findChild<QTreeView*>(QStringLiteral("treeView")))
        tree->setSelectionMode(QAbstractItemView::ExtendedSelection);

    if (dlg.exec() != QDialog::Accepted)
        return QStringList();
    rememberFolder(key, dlg.directory().canonicalPath());
    return dlg.selectedFiles();
}

// ---------------------------------------------------------------------------
// Project folders

QString VtFileDialog::getSaveProjectDir(const QString& key, QWidget* parent, const QString& caption,
                                        const QString& dir, QFileDialog::Options options) {
    return getProjectDir(key, false, parent, caption, dir, options);
}

QString VtFileDialog::getExistingProjectDir(const QString& key, QWidget* parent, const QString& caption,
                                            const QString& dir, QFileDialog::Options options) {
    return getProjectDir(key, true, parent, caption, dir, options);
}

// Always shows the dialog and never asks the answerer. existing false means a new project, so
// read-only volumes are left out of the sidebar.
QString VtFileDialog::getProjectDir(const QString& key, bool existing, QWidget* parent,
                                    const QString& caption, const QString& dir,
                                    QFileDialog::Options options) {
    QList<QUrl> sidebar;
    QString startPath;
    populateSidebarURLAndLoadToDirPath(sidebar, startPath, rememberedFolder(key), dir, !existing);

    OrvantaIconProvider icons;
    VtNewProjectDialog dlg(parent, caption, startPath, existing);
    dlg.setOptions(options | QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog |
                   QFileDialog::HideNameFilterDetails);
    dlg.setSettingsGroup(key);
    dlg.setViewMode(QFileDialog::Detail);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setSidebarUrls(sidebar);
    dlg.setIconProvider(&icons);
    dlg.setup();

    for (;;) {
        if (dlg.exec() != QDialog::Accepted)
            return QString();
        // Runs on every accept, before validation, so the shown folder is stored even when the
        // name is then refused.
        dlg.rememberShownFolder();
        // The reserved names are checked before anything is created, so a refused
        // name leaves no folder behind.
        if (validateFileName(QFileInfo(dlg.candidatePath()).fileName()))
            return dlg.getProjectDir();
    }
}
