/*
 * Runs the toolkit's non-native folder dialog as a project picker: setup() finds its internal
 * widgets by object name, puts a proxy between the view and the file system model, and takes over
 * the accept button. Every route to acceptance (the button, Return on a project, a double click,
 * or stepping into a project folder) passes through validate(), which checks the name against the
 * shown folder's subfolders. In the new-project mode a taken name is refused and getProjectDir()
 * creates the folder; in the existing mode the name must match a subfolder.
 */
#include "common/VtNewProjectDialog.h"

#include "common/VeltropUtil.h"
#include "common/VtFileDialog.h"
#include "common/VtNewProjectProxy.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

namespace {
// Longest trimmed name validate() accepts; the refusal message states the same number.
constexpr int MAX_PROJECT_NAME = 200;
}

VtNewProjectDialog::VtNewProjectDialog(QWidget* parent, const QString& caption, const QString& startFolder,
                                       bool existing)
    : QFileDialog(parent, caption, startFolder, QString()), m_existing(existing) {}

// Must run after DontUseNativeDialog is set: the child widgets looked up below exist only in the
// toolkit's own dialog, and without the tree view nothing is set up.
void VtNewProjectDialog::setup() {
    m_treeView = findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!m_treeView) {
        qWarning()
            << "VtNewProjectDialog: the dialog has no tree view; call setup() after DontUseNativeDialog";
        return;
    }
    // Read before setProxyModel, which makes the view show the proxy; after that the view's model
    // is no longer the file system model.
    m_fileSystemModel = qobject_cast<QFileSystemModel*>(m_treeView->model());
    connect(m_treeView, &QTreeView::doubleClicked, this, &VtNewProjectDialog::treeViewDoubleClicked);
    m_treeView->setDragEnabled(false);

    m_proxy = new VtNewProjectProxy(this);
    m_proxy->setSourceModel(m_fileSystemModel);
    setProxyModel(m_proxy);

    // Detail view is set first, so fitColumns sizes the columns of the view that is actually
    // shown.
    setFileMode(QFileDialog::Directory);
    setViewMode(QFileDialog::Detail);
    VtFileDialog::fitColumns(*this);
    // Lets eventFilter see the tree view's key presses.
    m_treeView->installEventFilter(this);

    m_fileNameEdit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (auto* w = findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        w->hide();
    if (auto* w = findChild<QToolButton*>(QStringLiteral("listModeButton")))
        w->hide();
    if (auto* w = findChild<QLabel*>(QStringLiteral("fileTypeLabel")))
        w->setText(QString());
    if (auto* w = findChild<QLabel*>(QStringLiteral("fileNameLabel")))
        w->setText(m_existing ? tr("Select a project") : tr("Enter a project name"));

    auto* box = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (box && !box->buttons().isEmpty()) {
        // The first button of the box is taken as the accept button.
        m_acceptButton = qobject_cast<QPushButton*>(box->buttons().first());
        // The toolkit's own accept handling would step into folders or refuse new ones.
        box->blockSignals(true);
        // With the box's signals blocked, its rejected signal would never reach the dialog, so
        // Cancel unblocks the box and emits it by hand.
        if (QPushButton* cancel = box->button(QDialogButtonBox::Cancel)) {
            connect(cancel, &QPushButton::clicked, this, [box] {
                box->blockSignals(false);
                emit box->rejected();
            });
        }
        if (m_acceptButton) {
            // The button's own clicked signal still fires, since only the box is blocked; a
            // refused name keeps the dialog open.
            connect(m_acceptButton, &QPushButton::clicked, this, [this] {
                if (validate(candidatePath()))
                    accept();
            });
        }
    }
    if (m_fileNameEdit) {
        // New-project mode only: accept is disabled while the raw typed text equals a subfolder
        // name, so "Demo" beside a folder "Demo" disables it, while " Demo" enables it and
        // validate() then refuses it after trimming.
        connect(m_fileNameEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (!m_existing && m_acceptButton)
                m_acceptButton->setEnabled(!subfolders().contains(text));
        });
    }
    // Fires when the dialog moves to another folder, letting rootPathChanged accept a project
    // folder reached by navigation.
    connect(m_fileSystemModel, &QFileSystemModel::rootPathChanged, this,
            &VtNewProjectDialog::rootPathChanged);
}

// Example: shown folder /data/work and typed " Demo " give /data/work/Demo; with no name edit the
// result ends in the separator.
QString VtNewProjectDialog::candidatePath() const {
    const QString name = m_fileNameEdit ? m_fileNameEdit->text().trimmed() : QString();
    return m_fileSystemModel->rootPath() + '/' + name;
}

void VtNewProjectDialog::rememberShownFolder() const {
    VtFileDialog::rememberFolder(m_settingsGroup, m_fileSystemModel->rootPath());
}

QString VtNewProjectDialog::getProjectDir() {
    // The shown folder is remembered before creation; a failed mkpath only logs a warning, and the
    // path is returned either way.
    rememberShownFolder();
    const QString result = candidatePath();
    if (!QDir().mkpath(result))
        qWarning() << "Cannot create the project folder" << result;
    return result;
}

QStringList VtNewProjectDialog::subfolders() const {
    // Hidden folders left out; "." and ".." are listed.
    return QDir(m_fileSystemModel->rootPath()).entryList(QDir::Dirs);
}

void VtNewProjectDialog::refuse(const QString& text) {
    QMessageBox box(QMessageBox::Warning, tr("Invalid Project Name"), text, QMessageBox::Ok, this);
    box.exec();
}

bool VtNewProjectDialog::validate(const QString& path) {
    // The name is what follows the shown folder: a typed "a/b" is one name (refused for
    // its separator), not a folder inside another.
    const QString root = m_fileSystemModel->rootPath() + '/';
    // Example: root /data/work/ and path /data/work/Demo give Demo; a path not under the root,
    // such as the folder rootPathChanged reports, falls back to its last component.
    const QString name =
        (path.startsWith(root) ? path.mid(root.size()) : QFileInfo(path).fileName()).trimmed();
    if (name.isEmpty()) {
        refuse(tr("Enter a project name."));
        return false;
    }
    QString copy = name;
    // DetectOnly leaves the text unchanged; the copy serves the pointer parameter.
    if (VtFileDialog::containsInvalidCharacters(&copy, VtFileDialog::DetectOnly)) {
        refuse(tr("Enter a project name that does not contain reserved characters: ") +
               VtFileDialog::illegalChars.join(QStringLiteral(", ")));
        return false;
    }
    // Checks run in order: empty, reserved characters, length, then whether the name exists.
    if (name.size() > MAX_PROJECT_NAME) {
        refuse(tr("The project name cannot exceed 200 characters."));
        return false;
    }
    // Exact, case-sensitive match against the shown folder's entries, read from disk on each call.
    const bool inUse = subfolders().contains(name);
    if (!m_existing && inUse) {
        refuse(tr("This project name is already in use. Specify another name."));
        return false;
    }
    if (m_existing && !inUse) {
        refuse(tr("This project does not exist. Specify another name."));
        return false;
    }
    return true;
}

void VtNewProjectDialog::accept() {
    // Every accept, including the toolkit's own and those from eventFilter, is checked again; a
    // refused name leaves the dialog open.
    if (validate(candidatePath()))
        QDialog::accept();
}

bool VtNewProjectDialog::currentIsProject() const {
    // False until setup() has found the view and made the proxy.
    if (!m_treeView || !m_proxy)
        return false;
    const QModelIndex current = m_proxy->mapToSource(m_treeView->currentIndex());
    return current.isValid() && VeltropUtil::isOrvantaDirectory(m_fileSystemModel->filePath(current));
}

void VtNewProjectDialog::treeViewDoubleClicked(const QModelIndex& index) {
    const QModelIndex source = m_proxy->mapToSource(index);
    // Folders that are not projects fall through, so the toolkit steps into them as usual.
    if (!VeltropUtil::isOrvantaDirectory(m_fileSystemModel->filePath(source)))
        return;
    // The activation that follows the double click would step into the project; the
    // view is silenced until that event is over.
    m_treeView->blockSignals(true);
    // A zero-delay timer runs after the current event is handled; the QPointer guards against the
    // view being gone by then.
    QTimer::singleShot(0, m_treeView, [view = QPointer<QTreeView>(m_treeView)] {
        if (view)
            view->blockSignals(false);
    });
    // In the new-project mode a double-clicked project is only kept from opening; nothing is
    // accepted.
    if (m_existing)
        accept();
}

bool VtNewProjectDialog::eventFilter(QObject* watched, QEvent* event) {
    // While the current row is a project folder, every key press to the view is consumed and never
    // reaches the toolkit; only Return or Enter acts, by accepting.
    if (watched == m_treeView && event->type() == QEvent::KeyPress && currentIsProject()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            accept();
        return true;
    }
    return QFileDialog::eventFilter(watched, event);
}

void VtNewProjectDialog::rootPathChanged(const QString& path) {
    // A project folder reached by navigation is accepted at once if its name passes, instead of
    // the dialog staying open inside it.
    if (VeltropUtil::isOrvantaDirectory(path) && validate(path))
        accept();
}
