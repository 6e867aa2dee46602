#pragma once

#include <QFileDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QWidget;

// The program's file, folder and project dialogs: the toolkit's own (non-native)
// dialog in detail view, a sidebar of places, the last folder remembered per calling
// context, file-name rules, and probes that the chosen place can be read or written.
// Every function runs a modal dialog on the GUI thread; cancel gives an empty result
// and remembers nothing. Failed probes throw VtException to the caller.
class VtFileDialog {
public:
    VtFileDialog() = delete;

    // What the checker does with the reserved characters it finds.
    enum RepalceIllegalCharMethod : int {
        DetectOnly = 0,
        RemoveIllegal = 1,
        ReplaceWithSpace = 2,
        ReplaceWithSimilar = 3, // < ( , > ) , " ' , everything else _
    };

    // The remembered folder of a context key K lives in settings group K, key K + this.
    static const QString SETTINGS_SUFFIX;
    // Reserved characters and names, in the order the messages list them.
    static const QStringList illegalChars;
    static const QStringList illegalFileNames;

    // --- Name rules ---
    // True when the name held a reserved character (or a line feed); methods other than
    // DetectOnly repair it in place.
    static bool containsInvalidCharacters(QString* name, RepalceIllegalCharMethod method);
    // Shows why a name is refused and returns false; GUI thread.
    static bool validateFileName(const QString& name);
    // Exactly one of the reserved names (case-sensitive).
    static bool checkForillegalFileName(const QString& name);

    // --- Files ---
    static QString getOpenFileName(const QString& key, QWidget* parent = nullptr,
                                   const QString& caption = QString(), const QString& dir = QString(),
                                   const QString& filter = QString(), QString* selectedFilter = nullptr,
                                   QFileDialog::Options options = QFileDialog::Options(),
                                   const QString& defaultSuffix = QString());
    static QString getSaveFileName(const QString& key, QWidget* parent = nullptr,
                                   const QString& caption = QString(), const QString& dir = QString(),
                                   const QString& filter = QString(), QString* selectedFilter = nullptr,
                                   QFileDialog::Options options = QFileDialog::Options(),
                                   const QString& defaultSuffix = QString(),
                                   const QString& acceptText = QString());
    static QString getFileName(const QString& key, QWidget* parent, QFileDialog::AcceptMode mode,
                               const QString& caption, const QString& dir, const QString& filter,
                               QString* selectedFilter, QFileDialog::Options options,
                               const QString& defaultSuffix, const QString& acceptText);
    static QStringList getOpenFileNames(const QString& key, QWidget* parent = nullptr,
                                        const QString& caption = QString(), const QString& dir = QString(),
                                        const QString& filter = QString(), QString* selectedFilter = nullptr,
                                        QFileDialog::Options options = QFileDialog::Options(),
                                        const QString& defaultSuffix = QString());
    static QStringList getFileNames(const QString& key, QWidget* parent, const QString& caption,
                                    const QString& dir, const QString& filter, QString* selectedFilter,
                                    QFileDialog::Options options, const QString& defaultSuffix);

    // --- Folders ---
    static QString getExistingDirectory(const QString& key, QWidget* parent = nullptr,
                                        const QString& caption = QString(), const QString& dir = QString(),
                                        QFileDialog::Options options = QFileDialog::Options());
    static QStringList getExistingDirectories(const QString& key, QWidget* parent = nullptr,
                                              const QString& caption = QString(),
                                              const QString& dir = QString(),
                                              QFileDialog::Options options = QFileDialog::Options());

    // --- Project folders ---
    static QString getSaveProjectDir(const QString& key, QWidget* parent, const QString& caption,
                                     const QString& dir, QFileDialog::Options options);
    static QString getExistingProjectDir(const QString& key, QWidget* parent, const QString& caption,
                                         const QString& dir, QFileDialog::Options options);
    static QString getProjectDir(const QString& key, bool existing, QWidget* parent, const QString& caption,
                                 const QString& dir, QFileDialog::Options options);

    // Fills the sidebar of places and the folder (and proposed name) the dialog opens in.
    static void populateSidebarURLAndLoadToDirPath(QList<QUrl>& sidebar, QString& startPath,
                                                   const QString& rememberedFolder,
                                                   const QString& callerStartPath, bool saveMode);

    // The remembered folder of a context key; empty when there is none.
    // Widens the detail view's columns to what the shown folder's entries need (the toolkit sizes
    // the date column for a short date), and the dialog to hold them beside its sidebar.
    static void fitColumns(QFileDialog& dlg);

    static QString rememberedFolder(const QString& key);
    static void rememberFolder(const QString& key, const QString& folder);

    // --- Test seam ---
    // What a file or folder function was asked; `function` is its name ("getOpenFileNames").
    struct Request {
        QString function;
        QString key;
        QString caption;
        QString dir;
        QString filter;
        QFileDialog::Options options;
    };
    using Answerer = std::function<QStringList(const Request&)>;
    // While set, getFileName, getFileNames, getExistingDirectory and getExistingDirectories
    // return its answer (the single-name ones its first name, empty for none) and show no
    // dialog; nothing is remembered or probed. An empty answerer restores the dialogs.
    static void setAnswerer(Answerer answerer);

private:
    static Answerer& answerer();
};
