#pragma once

#include "filters/PSiteType.h"
#include "plots/FreqRangeStruct.h"
#include "recordings/WarningInfo.h"
#include "sites/ItemInterface.h"
#include "sites/ProcmetaHandler.h"

#include <QDir>
#include <QString>

class CrossPowerFileHandler;
class QFile;
struct ProcParams;

// Common base of the processed sites: the site folder, its processing metadata, its warning
// flags and the answers every list, map and tab asks of a site.
class ProcessSite : public ItemInterface {
    Q_OBJECT
public:
    // Warning flag bits.
    enum WarningFlag : int {
        XpUnusable = 0x01,
        ProcmetaFailed = 0x02,
        NewerFormat = 0x08, // a file newer than this program reads
        MaskNotLoaded = 0x10,
        MaskCorrupted = 0x20,
        HashMismatch = 0x40,
        BoardMismatch = 0x80
    };

    ProcessSite(const QString& folderPath, const ProcParams& params, QObject* parent = nullptr);
    ProcessSite(const QString& folderPath, const ProcmetaHandler& handler, QObject* parent = nullptr);
    ProcessSite(const QString& folderPath, const QString& procmetaPath, QObject* parent = nullptr);
    ~ProcessSite() override;

    QString getName() const override;
    QString getSiteName() const override;
    QString getNotes() const override;
    QString getSourceProgram() const override;
    QString getUuid() const override;
    QJsonObject getLayout() const override;
    QString getTooltip() const override;
    QString getExtraTooltip() const override;
    QDateTime getStartTime(Qt::TimeSpec timeSpec) const override;
    QDateTime getStopTime(Qt::TimeSpec timeSpec) const override;
    QTimeZone getTimeZone() const override;
    QGeoCoordinate getLocation() const override;
    // From the metadata's status text, whatever its case.
    ItemStatus getStatus() const override;

    virtual WarningInfo getSiteWarningInfo(int workbenchId);
    virtual int getWarningFlags() const { return warningFlags; }
    virtual void setProcmeta(const ProcmetaHandler& handler);

    QVariant getRecData(ProcessingComponents c, int column, int role) const;
    QVariant getChanData(ProcessingComponents c, int column, int role) const;
    ChannelProcessInfo getChannelInfo(ProcessingComponents c) const;
    void checkForWarnings();
    void populateFrequencyRange();
    bool isAccessible() const;
    QString getPath(const QString& name = QString()) const;
    QDir getPrjDir() const;
    QDateTime getProcessTime(Qt::TimeSpec timeSpec) const;
    void saveProcmeta();
    void saveNameAndNote(const QString& name, const QString& notes);
    void save(ItemStatus status, const QString& name, const QString& notes);
    // Removes the site folder through removeSiteFolder.
    bool deleteAllFiles();
    // Removes a site folder with everything in it, only when it is an absolute path to a real
    // directory named by the braced uuid, directly inside "_process_sites" of a folder holding
    // the project marker; links inside are removed, never followed. False (nothing removed, a
    // warning) otherwise. Every removal of a site folder goes through here.
    static bool removeSiteFolder(const QString& folderPath, const QString& uuid);
    static bool isSiteFolderPath(const QString& folderPath);
    static ItemStatus statusFromText(const QString& text);

    // What the site panel asks of a workbench; neutral answers here, the kinds with workbenches
    // override them. The status shown for a workbench: -1 when it has none to show.
    virtual int getWorkbenchStatus(unsigned workbenchId);
    // Whether the editor may open the workbench; when not, reason (if given) says why.
    virtual bool isWorkbenchEditable(unsigned workbenchId, QString* reason);
    // True where the status lives in the same file the editor edits: a workbench that cannot be
    // edited then cannot change its status either.
    virtual bool isStatusLockedWithEditor() const { return false; }
    // The name the site panel shows.
    virtual QString getPanelName() const { return getSiteName(); }

    const ProcmetaHandler& procmetaHandler() const { return procmeta; }
    ProcmetaHandler& procmetaHandler() { return procmeta; }
    PSiteType getSiteType() const { return siteType; }
    bool areOutputsLoaded() const { return outputsLoaded; }
    double getMinFrequency() const { return minFrequency; }
    double getMaxFrequency() const { return maxFrequency; }
    FreqRangeStruct getFrequencyRange() const { return FreqRangeStruct{maxFrequency, minFrequency}; }
    const QString& getFolderPath() const { return folderPath; }

protected:
    // Opens "xp.bin" of the folder and reads its header into the handler; false (warning, flag
    // 0x01) when either fails.
    bool readCrossPowerHeader(QFile& file, CrossPowerFileHandler& handler);

    QString folderPath;
    int warningFlags = 0;
    bool outputsLoaded = false;
    PSiteType siteType = PSITE_MT;
    double minFrequency = 0.0;
    double maxFrequency = 0.0;
    ProcmetaHandler procmeta;

    // "<station> - <channel tag>" of a component, for kinds named by station and channel.
    QString stationAndTagName(ProcessingComponents c) const;
    // The Editor's tool tip for a stack mask file that cannot be used.
    static QString unusableStackMaskReason(const QString& details);

private:
    // A stored UTC time in the asked form; Qt::TimeZone means the site's own zone.
    QDateTime inTimeSpec(const QDateTime& t, Qt::TimeSpec timeSpec) const;
    QString recordingIdOf(ProcessingComponents c) const;
    QString sensorLine(ProcessingComponents c) const;
};
