#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class ImageListView;
class QMimeData;
class QStatusBar;

namespace Ui {
class ExternalFileViewer;
}

// Browses the attachments folder of a recording: a grid of thumbnails or a list, filtered by
// extension and name; files are added by dialog or by drop (with a replace question), deleted,
// or opened with the desktop's application.
class ExternalFileViewer : public QDialog {
    Q_OBJECT

public:
    static constexpr int DROP_MESSAGE_MS = 3000;

    ExternalFileViewer(const QString& folder, const QString& name, QWidget* parent = nullptr);
    ~ExternalFileViewer() override;

    // Puts one file into the folder, asking before it replaces one of the same name. Returns the
    // new copy's path with "/" separators, empty when the user declined, or `filePath` itself
    // when that file does not exist. Throws VtException when the copy fails.
    QString addSelectedFile(const QString& filePath);
    // Copies `source` into `folder` under its own name; an existing file there is replaced only
    // once the whole copy is written. Returns the target in native separators; throws VtException
    // (source missing, copy failed).
    QString copySelectedFiles(QString source, QString folder);
    void readSettings();

    ImageListView* listView() const;
    QStatusBar* statusBar() const;

signals:
    void filecountChanged();

public slots:
    void dragStarted(const QMimeData* mimeData);
    void dropped(const QMimeData* mimeData);
    void slotAddBtnClicked();
    void removeSelectedFile();
    void updateFilterCombo();
    void extensionFilterChanged(int currentFilterIdx);
    void nameFilterChanged(QString text);
    void viewModeChanged(int currentIndex);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::ExternalFileViewer> ui;
    QString m_folder;
    QString m_name;
};
