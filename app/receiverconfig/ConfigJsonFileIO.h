#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTime>

class ConfigTreeModel;
class DecimationProxyModel;

// Reads a receiver's "config.json" into a configuration tree (and, later, writes one). A
// failed read puts the tree back as it was before the read, then rethrows the VtException.
class ConfigJsonFileIO {
public:
    explicit ConfigJsonFileIO(ConfigTreeModel* model);
    ~ConfigJsonFileIO();
    ConfigJsonFileIO(const ConfigJsonFileIO&) = delete;
    ConfigJsonFileIO& operator=(const ConfigJsonFileIO&) = delete;

    // VtException 16 when the file cannot be opened, 22 when it is no configuration.
    void readFromJSON(QString path);

    void readConfigInfo();
    void readNetwork(const QJsonObject& net);
    void readGNSSObject(const QJsonObject& gnss);
    void readCSAMTLayout();
    void readTxLayout();
    void readTDEMLayout();
    void generateWarnings();

    void readSchedule();
    void initStartStopDateTimes(QDateTime& start, QDateTime& stop, const QJsonObject& entry);
    // Missing or non-numeric minute and hour fields count as 0.
    QTime getTimeFromCronTab(const QStringList& fields);
    void setDateAndTime(QDateTime& dateTime, const QString& key, const QJsonObject& entry);
    void readLayout(const QJsonObject& layout, int row);
    void readRTMT(const QJsonObject& rtmt, int row);
    void populateChannels(const QJsonArray& channels, int row);
    void readTxSchedule(const QJsonObject& recorder);

    // Fills a "decimation" object from recording `row`. False, with `decimation` untouched,
    // when the recording's scheme is not one the receiver and mode admit.
    bool populateDecimationScheme(QJsonObject& decimation, int row);

    // The day that periodic start and stop times are placed on; today while null.
    QDate referenceDate;

protected:
    ConfigTreeModel* model = nullptr;
    DecimationProxyModel* decimationFilter = nullptr;
    QJsonObject rootObject;
    QJsonObject networkObject; // the writer's
    QString path;
    bool gainX32Found = false;
    int version = 0;

private:
    void throwInvalidFile(int line) const;
    void readEntry(const QJsonObject& entry, int index, int row);
    int utcOffset() const;
};
