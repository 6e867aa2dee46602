#pragma once

#include "vtlib/base/ChannelType.h"
#include "vtlib/base/RxChanModuleType.h"
#include "vtlib/recording/BackendVersion_S.h"
#include "vtlib/recording/ChannelJsonMetaData.h"
#include "vtlib/recording/VtChannelFingerPrint.h"
#include "vtlib/recording/decimationScheme.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// One recorded channel: a channel folder (named by one digit) inside a recording
// folder. Learns from the folder which data file comes first, reads that file's
// header, the recording's metadata and statistics, and derives the factor that turns
// stored samples into the requested units.
//
// Either prepare() reads everything itself, or the application calls loadHeader(),
// fills `metadata` from its own records, sets `scaleFactor`, calls
// setFinalScaleFactor() and sets `prepared`.
class VtChannel {
public:
    static constexpr double oneOverTwoPowThirtyOne = 1.0 / 2147483648.0;
    // Receiver metadata files are a few kilobytes; anything far larger is not one.
    static constexpr std::streamsize MAX_METADATA_BYTES = 64 * 1024 * 1024;

    VtChannel(std::string path, VtChannelDataUnits units);
    VtChannel(std::string path, BackendVersion_S& version);
    virtual ~VtChannel() = default;

    // Throws VtException when the folder is not a usable recording channel.
    virtual void prepare();
    virtual RxChanModuleType getChanModuleType() const;
    virtual double getAttenuator() const;
    virtual double getPreamp() const;
    virtual double getGain() const;
    virtual int getLPF() const;
    virtual double getDC() const;
    virtual double getSensorRange() const;
    virtual ChannelType getChannelType() const;
    virtual ChannelType channelType() const;
    virtual uint32_t getStartTime() const;
    virtual uint32_t getStopTime() const;
    virtual std::string getInstrumentID() const;
    virtual double getAltitude() const;
    virtual double getLongtitude() const;
    virtual double getLatitude() const;
    virtual int getChannelNumber() const;

    // Folder check and header only, then the channel-number correction with the
    // version given to the constructor.
    void loadHeader();
    // Name of the channel's first data file, empty when there is none; sets the
    // metadata's decimated flag.
    std::string validateRecording(std::string path);
    void loadHeaderVariables(std::string filePath);
    // False only when the text is not valid JSON; throws for stop before start.
    bool parseJsonMetadata(std::ifstream& file);
    void loadMinMax();
    // Receivers older than 0.19.1 count channels from 1 in the header.
    void fixChannelID();
    static void parseVersionFromString(std::string text, BackendVersion_S& version);

    double getTotalGain() const;
    void setFinalScaleFactor();
    void setInvertedPolarity(bool inverted);
    std::shared_ptr<std::vector<double>> getOverallMin() const { return m_overallMin; }
    std::shared_ptr<std::vector<double>> getOverallMax() const { return m_overallMax; }
    std::string getChanFirmware() const;
    void setDipoleLength(float length);
    double getMaximumVoltageOfChannel() const;

    const std::string& getPath() const { return m_path; }
    double getFinalScaleFactor() const { return m_finalScaleFactor; }
    uint32_t getSampleRate() const { return m_sampleRate; }
    decimationScheme getDecimationScheme() const { return m_decimationScheme; }
    const VtChannelFingerPrint& getFingerPrint() const { return m_fingerprint; }
    const unsigned char* getRawFingerPrint() const { return m_rawFingerprint; }
    const BackendVersion_S& getBackendVersion() const { return m_version; }

    double scaleFactor = 0.0;
    bool prepared = false;
    ChannelJsonMetaData metadata;

private:
    std::string siblingPath(const char* name) const;
    // The header of the channel's first data file; throws when the folder has none.
    void loadFirstFileHeader();

    double m_finalScaleFactor = 0.0;
    std::string m_path;
    BackendVersion_S m_version;
    std::shared_ptr<std::vector<double>> m_overallMin;
    std::shared_ptr<std::vector<double>> m_overallMax;
    uint32_t m_firmware = 0;
    uint8_t m_channelNumber = 0;
    uint32_t m_sampleRate = 0;
    decimationScheme m_decimationScheme;
    VtChannelFingerPrint m_fingerprint;
    unsigned char m_rawFingerprint[8] = {};
};
