#pragma once

#include "common/ItemStatus.h"
#include "sites/SiteFingerprint.h"

#include <QSharedPointer>
#include <QWidget>

class ProcessSite;
class QPushButton;
namespace Ui {
class DialogProcessSite;
}

// The panel beside the site list of a processed-data tab: name, approval status and notes of
// the shown site or workbench, with buttons to delete (or cancel) it, open its editor, view its
// coherences and its metadata. It never changes a site itself: the hosting tab carries out what
// the signals ask for.
class DialogProcessSite : public QWidget {
    Q_OBJECT
public:
    enum TabMode { TabMT = 0, TabCSAMT = 1, TabTDEM = 2, TabPNT = 3 };
    // What save() did.
    enum SaveResult { Saved = 0, NotSaved = 1, InvalidName = 2, EmptyName = 3 };
    enum EditState { Idle = 0, Filling = 1, Editing = 2 };

    explicit DialogProcessSite(TabMode mode, QWidget* parent = nullptr);
    ~DialogProcessSite() override;

    // Tall enough for every control: a page's splitter would otherwise keep the panel's buttons
    // below the fold of its scroll area.
    QSize minimumSizeHint() const override;

    // A workbench of an MT, CSAMT or TDEM site.
    void setSite(QSharedPointer<ProcessSite> site, unsigned workbenchId, bool lockStatus);
    // A PNT site and whether it is still being processed.
    void setSite(QSharedPointer<ProcessSite> site, bool inProcessing);
    void clearFields();
    void siteFinishedProcess(const QString& uuid);
    void updateTextForDelButton();
    void populateFieldsFromSite();
    int save();
    // Tells the user why the change asked for could not be stored and shows the site as stored.
    void saveFailed(const QString& message);

    TabMode mode() const { return m_mode; }
    int editState() const { return m_editState; }
    SiteFingerprint fingerprint() const;
    QString shownSiteId() const;
    bool isInProgress() const { return m_inProcessing; }
    QPushButton* deleteButton() const;

signals:
    void itemStateChanged(SiteFingerprint fingerprint, ItemStatus status, QString name, QString notes);
    void editSite(SiteFingerprint fingerprint);
    void itemDeleted(SiteFingerprint fingerprint);
    void viewMetaData(QString siteUUID);
    void siteCanceled(QString uuid);
    void viewCoherenceClicked(SiteFingerprint fingerprint);

public slots:
    void buttonDeleteClicked();
    void buttonEditClicked();
    void enterEditMode();

private:
    void saveRequested();
    void cancelRequested();
    QString editorToolTip() const;

    Ui::DialogProcessSite* ui;
    QSharedPointer<ProcessSite> m_site;
    unsigned m_workbenchId = 0;
    int m_editState = Filling;
    TabMode m_mode;
    bool m_inProcessing = false;
    bool m_saveFailed = false;
};
