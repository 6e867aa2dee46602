#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QByteArray>
#include <QVector>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>
#include <vector>

class ConfigTreeModel;
class DecimationProxyModel;
struct txScheduleHeader_t;
struct txScheduleRecord_t;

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

    // Asks for the target, writes "config.json" whole (a failed write leaves an existing file
    // as it was: VtException 15), keeps the network settings and reports. False without a
    // model or when the user cancels.
    bool writeToJSON();
    QJsonObject constructJSON();
    QJsonObject constructGNSSControl();
    QJsonObject constructNetwork();

    // Entry `index` of the "config" array. VtException (Invalid Data) when the recording's
    // decimation scheme is not one the receiver admits: such a file must not be written.
    QJsonObject constructSchedule(int index);
    QJsonObject constructElectricChannel(const QString& tag, int row);
    QJsonObject constructMagneticChannel(const QString& tag, int row);
    // The "jexconfig" object; only meta and receiver values, so every entry carries the same.
    QJsonObject constructTxConfig();

    // The raw transmitter schedule blob of the bound model (not yet Base64).
    QByteArray constructJexSched();
    // The blob: the header with sampleRate and recordCount rewritten, then every enabled
    // record in order. More than 255 enabled records do not fit the one-byte count:
    // VtException (Invalid Data) naming the count.
    static QByteArray constructJexSched(txScheduleHeader_t header, const std::vector<txScheduleRecord_t>& records,
                                        const QVector<bool>& mask, int samplingRate);

    // Keeps the network settings in the user's settings, group "network". Passwords and the
    // SSH key are kept only when asked for, and then enciphered; the settings file is made
    // readable by its owner only. VtException 15 when the settings cannot be stored.
    void saveNetworkConfig();
    // Bytes a calibration recording of this configuration needs; 0 when it is none.
    qint64 getBytesNeededForCal();
    // False, with the explanation in `message`, when the drive of `folder` has no room for
    // the calibration recording (a sixteenth of the drive is kept free).
    bool enoughDiskSpaceForCalRec(const QString& folder, QString& message);

    struct VolumeSpace {
        qint64 total = 0;
        qint64 available = 0;
    };
    // Total and available bytes of the volume that holds a folder; tests replace it.
    std::function<VolumeSpace(const QString& folder)> volumeSpace;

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
    int metaInt(int column) const;
    int receiverInt(int column) const;
};
