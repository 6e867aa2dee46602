#pragma once

#include <QFileDialog>
#include <QPointer>

class QFileSystemModel;
class QLineEdit;
class QPushButton;
class QTreeView;
class VtNewProjectProxy;

// The toolkit's folder dialog adapted to project folders: folders only, never steps
// into a project folder, project folders marked, names checked. In the new-project
// mode getProjectDir() creates the named folder.
class VtNewProjectDialog : public QFileDialog {
    Q_OBJECT
public:
    VtNewProjectDialog(QWidget* parent, const QString& caption, const QString& startFolder, bool existing);

    // Call once after construction and after the options are set.
    void setup();
    void setSettingsGroup(const QString& group) { m_settingsGroup = group; }

    // The shown folder, a separator and the trimmed name typed.
    QString candidatePath() const;
    // Remembers the shown folder under the settings group.
    void rememberShownFolder() const;
    // Remembers the shown folder, creates the project folder of the input and returns it.
    QString getProjectDir();
    // Checks the project name in the path; warns and returns false when it is refused.
    bool validate(const QString& path);

    QLineEdit* fileNameEdit() const { return m_fileNameEdit; }
    QPushButton* acceptButton() const { return m_acceptButton; }

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void accept() override;
    void treeViewDoubleClicked(const QModelIndex& index);
    void rootPathChanged(const QString& path);

private:
    bool currentIsProject() const;
    QStringList subfolders() const;
    void refuse(const QString& text);

    QString m_settingsGroup;
    QFileSystemModel* m_fileSystemModel = nullptr;
    VtNewProjectProxy* m_proxy = nullptr;
    QTreeView* m_treeView = nullptr;
    QLineEdit* m_fileNameEdit = nullptr;
    QPushButton* m_acceptButton = nullptr;
    bool m_existing = false;
};
