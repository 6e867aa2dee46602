/*
 * Implements the attachments dialog. The list view shows the folder through its image model and
 * filter proxy, and this dialog wires the combos, buttons, line edit and the view's drag signals
 * to the proxy's filter texts and to the copy and delete actions. Files that come from the add
 * button or from a drop go through addSelectedFile, which checks for a self-copy and a name clash
 * before copySelectedFiles writes them through a QSaveFile. The extension combo is rebuilt
 * whenever the model gains or loses rows, and it keeps the chosen entry if that entry still
 * exists. The window geometry is restored on construction and stored on close.
 */
#include "viewers/ExternalFileViewer.h"

#include "common/VeltropUtil.h"
#include "common/VtFileDialog.h"
#include "ui_ExternalFileViewer.h"
#include "viewers/ImageFilterProxyModel.h"
#include "viewers/ImageListView.h"
#include "viewers/ImageModel.h"
#include "vtlib/base/VtException.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QSaveFile>
#include <QSettings>
#include <QStatusBar>
#include <QUrl>

#include <set>

namespace {
const char* const kSettingsGroup = "ExternalFileViewer";
const char* const kGeometryKey = "geometry";

// Builds the "file:line" location text for VtException; callers pass __LINE__ so the message
// points at the failing step.
std::string location(int line) {
    return std::string(__FILE__) + ":" + std::to_string(line);
}

// Marked noreturn so each copy step can call it from a bare if; it is given the Qt error of
// whichever device failed.
[[noreturn]] void throwCopyFailed(QFileDevice::FileError error, const QString& source, int line) {
    throw VtException(VeltropUtil::getExceptionFileErrorMsg(error, source), location(line), VT_COPY_FAILED);
}
} // namespace

ExternalFileViewer::ExternalFileViewer(const QString& folder, const QString& name, QWidget* parent)
    : QDialog(parent), ui(new Ui::ExternalFileViewer), m_folder(folder), m_name(name) {
    ui->setupUi(this);
    ui->addButton->setToolTip(tr("Add files to attachments folder"));
    ui->removeButton->setToolTip(tr("Remove files from attachments folder"));
    setWindowTitle(tr("File viewer of %1 ").arg(m_name));

    ui->listView->setViewMode(QListView::IconMode);
    ui->listView->setResizeMode(QListView::Fixed);
    ui->listView->setUniformItemSizes(true);
    ui->listView->setRootPath(m_folder);

    ui->extensionFilterCombo->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    ImageModel* model = ui->listView->imageModel();
    // Both insertions and removals rebuild the extension list, because QFileSystemModel fills the
    // folder in the background and each copy or delete can change the set of suffixes.
    connect(model, &QAbstractItemModel::rowsInserted, this, &ExternalFileViewer::updateFilterCombo);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &ExternalFileViewer::updateFilterCombo);
    ui->viewModeCombo->addItems({tr("Grid View"), tr("List View")});
    connect(ui->viewModeCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ExternalFileViewer::viewModeChanged);
    connect(ui->listView, &ImageListView::dropped, this, &ExternalFileViewer::dropped);
    connect(ui->listView, &ImageListView::dragStarted, this, &ExternalFileViewer::dragStarted);
    connect(ui->addButton, &QToolButton::clicked, this, &ExternalFileViewer::slotAddBtnClicked);
    connect(ui->removeButton, &QToolButton::clicked, this, &ExternalFileViewer::removeSelectedFile);
    connect(ui->extensionFilterCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ExternalFileViewer::extensionFilterChanged);
    connect(ui->lineEdit, &QLineEdit::textChanged, this, &ExternalFileViewer::nameFilterChanged);
    // Called once by hand because the signal fires only on later changes; this applies the drag
    // settings for index 0, grid view.
    viewModeChanged(ui->viewModeCombo->currentIndex());
    readSettings();
}

ExternalFileViewer::~ExternalFileViewer() = default;

ImageListView* ExternalFileViewer::listView() const {
    return ui->listView;
}

QStatusBar* ExternalFileViewer::statusBar() const {
    return ui->statusbar;
}

void ExternalFileViewer::readSettings() {
    QSettings settings;
    settings.beginGroup(kSettingsGroup);
    const QByteArray geometry = settings.value(kGeometryKey).toByteArray();
    // An empty value, as on a first run, leaves the size from the form.
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
}

void ExternalFileViewer::closeEvent(QCloseEvent* event) {
    QSettings settings;
    settings.beginGroup(kSettingsGroup);
    settings.setValue(kGeometryKey, saveGeometry());
    QDialog::closeEvent(event);
}

void ExternalFileViewer::viewModeChanged(int currentIndex) {
    // Index 0 is "Grid View", the first item the constructor added. List mode turns drag and drop
    // off entirely, which leaves the add button as the only way in.
    const bool grid = currentIndex == 0;
    ImageListView* view = ui->listView;
    view->setViewMode(grid ? QListView::IconMode : QListView::ListMode);
    // Set after the mode, which resets the drag settings of the view.
    view->setAcceptDrops(grid);
    view->setDragEnabled(grid);
    view->setDragDropMode(grid ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
    view->setDefaultDropAction(Qt::CopyAction);
}

void ExternalFileViewer::updateFilterCombo() {
    // The text is read before clear(). Clearing emits currentIndexChanged(-1), and refilling emits
    // 0; both leave the proxy with no extension filter. setCurrentIndex then reapplies the
    // remembered suffix if it is still present.
    const QString current = ui->extensionFilterCombo->currentText();
    ui->extensionFilterCombo->clear();
    const ImageModel* model = ui->listView->imageModel();
    const QModelIndex root = model->index(m_folder);
    // std::set keeps the suffixes sorted and unique. Upper-casing merges "jpg" and "JPG" into one
    // entry, which matches the proxy's case-insensitive wildcard.
    std::set<QString> suffixes;
    const int rows = model->rowCount(root);
    for (int row = 0; row < rows; ++row) {
        // Rows come from the source model, not the proxy, so every suffix in the folder is offered
        // even while a name filter hides files.
        const QString suffix = model->fileInfo(model->index(row, 0, root)).suffix();
        if (!suffix.isEmpty())
            suffixes.insert(suffix.toUpper());
    }
    QStringList items{tr("No Filter")};
    for (const QString& suffix : suffixes)
        items.append(suffix);
    ui->extensionFilterCombo->addItems(items);
    // Example: a.png, b.JPG and c give "No Filter", "JPG", "PNG"; c has no suffix and adds
    // nothing.
    const int remembered = items.indexOf(current);
    if (remembered >= 0)
        ui->extensionFilterCombo->setCurrentIndex(remembered);
    emit filecountChanged();
}

void ExternalFileViewer::extensionFilterChanged(int currentFilterIdx) {
    ImageFilterProxyModel* proxy = ui->listView->proxyModel();
    // Index 0 is "No Filter". An empty extension makes pattern() leave out the ".EXT" part, and
    // invalidate() runs filterAcceptsRow again for every row.
    proxy->extensionFilter = currentFilterIdx == 0 ? QString() : ui->extensionFilterCombo->currentText();
    proxy->invalidate();
}

void ExternalFileViewer::nameFilterChanged(QString text) {
    ImageFilterProxyModel* proxy = ui->listView->proxyModel();
    proxy->nameFilter = text;
    proxy->invalidate();
}

void ExternalFileViewer::slotAddBtnClicked() {
    const QStringList files = VtFileDialog::getOpenFileNames(QStringLiteral("File viewer "), this,
                                                             tr("Select an attachment"), QString(),
                                                             tr("Attachments (*)"));
    // Files are copied one by one. A declined replace or a missing file skips only that file; a
    // VtException from a copy leaves this loop.
    for (const QString& file : files)
        addSelectedFile(file);
}

void ExternalFileViewer::dropped(const QMimeData* mimeData) {
    const QList<QUrl> urls = mimeData->urls();
    // The count includes URLs that are not local files. Those give an empty path, which
    // addSelectedFile returns unchanged because no such file exists.
    ui->statusbar->showMessage(tr("Dropped %1 files").arg(urls.size()), DROP_MESSAGE_MS);
    for (const QUrl& url : urls)
        addSelectedFile(QDir::toNativeSeparators(url.toLocalFile()));
}

void ExternalFileViewer::dragStarted(const QMimeData* mimeData) {
    QStringList names;
    for (const QUrl& url : mimeData->urls())
        names.append(url.isLocalFile() ? url.toLocalFile() : url.toString());
    ui->statusbar->showMessage(tr("Dragging: ") + names.join(QStringLiteral(", ")));
}

QString ExternalFileViewer::addSelectedFile(const QString& filePath) {
    const QFileInfo source(filePath);
    if (!source.exists())
        return filePath;
    const QString target = QDir(m_folder).filePath(source.fileName());
    // A file of the folder dropped or chosen again is already in place; copying it onto itself
    // would first destroy it.
    const QString canonicalTarget = QFileInfo(target).canonicalFilePath();
    // canonicalFilePath resolves links and relative parts, so two spellings of the same file are
    // still recognised as one.
    if (!canonicalTarget.isEmpty() && canonicalTarget == source.canonicalFilePath())
        return QDir::fromNativeSeparators(target);
    // Hidden and system entries are listed too, so a hidden file of the same name also brings up
    // the replace question.
    const QStringList entries =
        QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (entries.contains(source.fileName(), Qt::CaseSensitive)) {
        const auto answer = QMessageBox::question(
            nullptr, tr("File exists"),
            tr("The file %1 already exists. Do you want to replace it?").arg(source.fileName()),
            QMessageBox::Yes | QMessageBox::No);
        // "No" or closing the box returns an empty string; the caller treats this as a decline.
        if (answer != QMessageBox::Yes)
            return QString();
    }
    // copySelectedFiles returns native separators; backslashes are turned into "/" here, as the
    // header promises.
    QString copied = copySelectedFiles(filePath, m_folder);
    if (copied.contains(QLatin1Char('\\')))
        copied = QDir::fromNativeSeparators(copied);
    return copied;
}

QString ExternalFileViewer::copySelectedFiles(QString source, QString folder) {
    QFile input(source);
    // Checked before opening so that a missing source gets its own error code rather than a
    // generic open error.
    if (!input.exists())
        throw VtException(VeltropUtil::getExceptionFileErrorMsg(VT_FAILED_TO_OPEN_FILE, source), location(__LINE__),
                          VT_FAILED_TO_OPEN_FILE);
    QString target = QDir::toNativeSeparators(folder);
    // "dir" and "dir" followed by a separator give the same target, because the separator is added
    // only when it is absent.
    if (!target.endsWith(QDir::separator()))
        target += QDir::separator();
    target += QFileInfo(source).fileName();

    // Written under a temporary name beside the target and renamed over it only when complete,
    // so a failed copy leaves an existing attachment as it was.
    if (!input.open(QIODevice::ReadOnly))
        throwCopyFailed(input.error(), source, __LINE__);
    QSaveFile output(target);
    if (!output.open(QIODevice::WriteOnly))
        throwCopyFailed(output.error(), source, __LINE__);
    // 1 << 20 is 1,048,576 bytes, so a large attachment is never held in memory all at once.
    constexpr qint64 chunk = 1 << 20;
    QByteArray buffer;
    while (!input.atEnd()) {
        buffer = input.read(chunk);
        // An empty read counts as a failure only when an error is set. cancelWriting discards the
        // temporary file before the throw.
        if (buffer.isEmpty() && input.error() != QFileDevice::NoError) {
            output.cancelWriting();
            throwCopyFailed(input.error(), source, __LINE__);
        }
        if (output.write(buffer) != buffer.size()) {
            // The error is saved before cancelWriting so that the thrown message reports the write
            // failure.
            const QFileDevice::FileError error = output.error();
            output.cancelWriting();
            throwCopyFailed(error, source, __LINE__);
        }
    }
    // commit() renames the temporary file over the target. If it fails without setting an error,
    // CopyError is reported instead of NoError.
    if (!output.commit())
        throwCopyFailed(output.error() == QFileDevice::NoError ? QFileDevice::CopyError : output.error(), source,
                        __LINE__);
    // Applied after the commit, so the renamed file carries the source's permission bits.
    QFile::setPermissions(target, input.permissions());
    return target;
}

void ExternalFileViewer::removeSelectedFile() {
    // Only the current index is deleted, not the whole selection; with no current item nothing
    // happens.
    const QModelIndex current = ui->listView->currentIndex();
    if (!current.isValid())
        return;
    const QString path = ui->listView->filePathOf(current);
    const QString fileName = QFileInfo(path).fileName();
    const auto answer =
        QMessageBox::question(this, tr("File deletion"), tr("Are you sure you want to delete the %1 file?").arg(fileName),
                              QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Yes)
        return;
    // A failed removal only shows a warning; nothing is thrown.
    if (!QFile::remove(path))
        QMessageBox::warning(this, tr("File deletion"), tr("The file %1 could not be deleted.").arg(fileName));
}
