/*
 * Holds one reader per decimation level and routes each level-indexed request to it. The
 * constructor checks each extension's own files to choose a continuous or segmented reader, so
 * levels keep the order of the extensions passed in. Level-indexed reads and getters answer an
 * out-of-range level with an empty vector or zero, while readFromContinuousFile and the level-0
 * getters go through at(). The read length lives in two places: the container's copy from
 * construction and the first continuous reader's current value.
 */
#include "vtlib/recording/RDK712DecTSReadersContainer.h"

#include "vtlib/base/VtException.h"
#include "vtlib/recording/RDK712DecTSContinuousReader.h"
#include "vtlib/recording/RDK712DecTSSegmentedReader.h"

RDK712DecTSReadersContainer::RDK712DecTSReadersContainer(std::string prefix, unsigned timeOffset,
                                                         bool inverted, std::vector<std::string> extensions,
                                                         unsigned readLengthSeconds)
    : m_readLengthSeconds(readLengthSeconds), m_timeOffset(timeOffset) {
    // Between one and four levels are accepted; an empty list or five or more throws before any
    // file is opened.
    if (extensions.empty() || extensions.size() >= 5)
        throw VtException("Invalid number of decimation levels passed in TS reader!",
                          VT_LOCATION("sharedtools/RDK712DecTSReadersContainer"), VT_INVALID_ARGUMENT);
    for (const std::string& extension : extensions) {
        // The type is chosen per level from that level's files, so one channel can mix continuous
        // and segmented readers; only the continuous reader takes the block length.
        if (RDK712DecTSReader::isContinuousDecimated(prefix, extension))
            m_readers.push_back(std::make_unique<RDK712DecTSContinuousReader>(
                prefix, timeOffset, readLengthSeconds, inverted, extension));
        else
            m_readers.push_back(
                std::make_unique<RDK712DecTSSegmentedReader>(prefix, timeOffset, inverted, extension));
    }
}

std::vector<double> RDK712DecTSReadersContainer::readNextBlockOfSamples(unsigned level) {
    // An out-of-range level gives an empty vector instead of throwing, the same result a reader
    // gives at the end of its data.
    if (level >= m_readers.size())
        return {};
    return m_readers[level]->getNextBlockSamples();
}

std::vector<double> RDK712DecTSReadersContainer::readSamplesAtTimestamp(unsigned timestamp, unsigned level) {
    if (level >= m_readers.size())
        return {};
    return m_readers[level]->readSamplesAt(timestamp);
}

std::vector<double> RDK712DecTSReadersContainer::readFromContinuousFile(unsigned seconds, unsigned level) {
    // at() throws std::out_of_range for a level that does not exist.
    RDK712DecTSReader& reader = *m_readers.at(level);
    reader.setReadLength_seconds(seconds);
    std::vector<double> samples = reader.getNextBlockSamples();
    // The length is set back to the value given to the constructor, not to one set later through
    // setReadLengthSeconds.
    reader.setReadLength_seconds(m_readLengthSeconds);
    return samples;
}

RDK712DecTSReader* RDK712DecTSReadersContainer::firstContinuous() {
    // Only the first continuous level is returned, so the read-length setter and getter act on
    // that one reader alone; nullptr when every level is segmented.
    for (auto& reader : m_readers) {
        if (reader->isContinuous())
            return reader.get();
    }
    return nullptr;
}

void RDK712DecTSReadersContainer::setReadLengthSeconds(unsigned seconds) {
    if (RDK712DecTSReader* reader = firstContinuous())
        reader->setReadLength_seconds(seconds);
}

unsigned RDK712DecTSReadersContainer::getReadLengthSeconds() {
    RDK712DecTSReader* reader = firstContinuous();
    // Zero when no level is continuous.
    return reader ? reader->getReadLength_seconds() : 0;
}

unsigned RDK712DecTSReadersContainer::getDataStartTimestamp(unsigned level) {
    return level < m_readers.size() ? m_readers[level]->getDataStartTime() : 0;
}

unsigned RDK712DecTSReadersContainer::getSamplingRate(unsigned level) {
    return level < m_readers.size() ? m_readers[level]->getSamplingRate() : 0;
}

double RDK712DecTSReadersContainer::getRecordLengthSec(unsigned level) {
    if (level >= m_readers.size())
        return 0.0;
    const RDK712DecTSReader& reader = *m_readers[level];
    // A continuous level reports the container's block length, a segmented one the seconds per
    // segment from its header.
    return reader.isContinuous() ? double(m_readLengthSeconds) : reader.getSegmentSeconds();
}

unsigned RDK712DecTSReadersContainer::getDecimationPeriod() {
    // The constructor guarantees level 0 exists, so at(0) does not throw here; period, start time
    // and position all come from that level's header.
    return m_readers.at(0)->getDecimationPeriod();
}

unsigned RDK712DecTSReadersContainer::getRecStartTimestamp() {
    return m_readers.at(0)->getRecStartTime();
}

float RDK712DecTSReadersContainer::getLatitude() {
    return m_readers.at(0)->header().latitude;
}

float RDK712DecTSReadersContainer::getLongitude() {
    return m_readers.at(0)->header().longitude;
}
