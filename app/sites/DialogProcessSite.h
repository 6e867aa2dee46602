#pragma once

#include "common/ItemStatus.h"
#include "sites/SiteFingerprint.h"

#include <QSharedPointer>
#include <QWidget>

class ProcessSite;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The status panel of a processed-site tab: name, status and notes of the shown site, with save,
// metadata and delete (or cancel, while the site is processed) buttons.
class DialogProcessSite : public QWidget {
    Q_OBJECT
public:
    enum TabMode { TabMT = 0, TabCSAMT = 1, TabTDEM = 2, TabPNT = 3 };

    explicit DialogProcessSite(TabMode mode, QWidget* parent = nullptr);

    void setSite(QSharedPointer<ProcessSite> site, bool inProgress);
    void clearFields();
    void siteFinishedProcess(const QString& id);

    QString shownSiteId() const { return m_siteId; }
    bool isInProgress() const { return m_inProgress; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* saveButton() const { return m_save; }
    QLineEdit* nameEdit() const { return m_name; }

signals:
    void itemStateChanged(SiteFingerprint fingerprint, ItemStatus status, QString name, QString notes);
    void editSite(SiteFingerprint fingerprint);
    void itemDeleted(SiteFingerprint fingerprint);
    void siteCanceled(QString id);
    void viewMetaData(QString id);

private:
    void showProgressState();

    TabMode m_mode;
    QString m_siteId;
    quint32 m_workbench = 0;
    bool m_inProgress = false;
    QLineEdit* m_name;
    QComboBox* m_status;
    QPlainTextEdit* m_notes;
    QPushButton* m_save;
    QPushButton* m_metadata;
    QPushButton* m_delete;
};
