/*
 * Builds a synthetic recording on disk and a matching row tree, then checks that VtChannelLoader
 * turns the recording and channel rows into a prepared VtChannel. LoadedRecording writes channel 3
 * as a sine, fills the recording and channel rows, and appends the recording to the model. Each
 * test then builds a loader from the recording and channel indexes. The tests check the reader's
 * path, metadata and scale against the written samples. They also check that row edits reach only
 * readers built afterwards, and that a recording without its files makes the loader's constructor
 * throw.
 */
#include "RowFixtures.h"
#include "RowTreeModel.h"

#include "recordings/MtRecordingDataItem.h"
#include "recordings/VtChannelLoader.h"

#include "support/SyntheticRecording.h"

#include "vtlib/base/VtException.h"
#include "vtlib/recording/RDK712RawTSReader.h"
#include "vtlib/recording/VtChannel.h"

#include <QDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// An MT recording whose channel 3 carries a 0.1 V sine at the channel input, and its rows
// filled as the metadata loader fills them.
struct LoadedRecording {
    orvtest::TempDir tmp;
    orvtest::SyntheticRecording synthetic{tmp.path()};
    orvtest::SyntheticChannel* e2 = nullptr;
    RowTreeModel model;
    MtRecordingDataItem* rec = nullptr;
    ChannelDataItem* chan = nullptr;

    explicit LoadedRecording(bool writeFiles = true) {
        synthetic.durationSeconds = 60;
        e2 = &synthetic.addChannel(3, "E2");
        e2->gainCode = 1;
        e2->preamp = true;
        e2->signal = [](double t) { return 0.1 * std::sin(2 * M_PI * 2 * t); };
        // With writeFiles false the rows are filled as usual but no sample files are written,
        // which the MissingChannelFilesThrow test relies on.
        if (writeFiles)
            synthetic.write();
        rec = new MtRecordingDataItem();
        rec->setData(RecordingDataCol::FilePath, QString::fromStdString(synthetic.folderPath()));
        rec->setData(RecordingDataCol::InstrumentVersion, "v1.70.2");
        rec->setData(RecordingDataCol::InstrumentID, QString::number(10128));
        rec->setData(RecordingDataCol::RxType, 255);
        chan = rowtest::addChannel(*rec, "E2");
        chan->setData(ChannelDataCols::ChanFileIndex, 3);
        // The reader's dipole length is the sum of the two halves, so 40 + 60 gives the 100
        // checked below.
        chan->setData(ChannelDataCols::ChanDipoleLengthPos, 40.0);
        chan->setData(ChannelDataCols::ChanDipoleLengthNeg, 60.0);
        model.root()->appendChild(rec);
    }
    QModelIndex recIndex() const { return model.index(0, 0); }
    QModelIndex chanIndex() const { return model.index(0, 5, recIndex()); }
};

} // namespace

TEST(ChannelLoader, ReaderScalesTheRecordedCountsToVoltsAtTheInput) {
    LoadedRecording r;
    const std::shared_ptr<VtChannel> reader = VtChannelLoader(r.recIndex(), r.chanIndex()).channel();
    ASSERT_TRUE(reader);
    EXPECT_TRUE(reader->prepared);
    EXPECT_EQ(reader->getPath(), QString(QString::fromStdString(r.synthetic.folderPath()) + QDir::separator() + "3").toStdString());
    EXPECT_FLOAT_EQ(reader->metadata.dipoleLength, 100.0f);
    EXPECT_EQ(reader->metadata.receiverModel, ""); // the unknown type has no table row
    EXPECT_EQ(reader->metadata.dataUnits, INPUT_VOLTS);
    EXPECT_TRUE(reader->getBackendVersion().suffix.empty());
    EXPECT_EQ(reader->getBackendVersion().numbers, std::vector<uint32_t>({1, 70, 2}));

    const std::string prefix = r.synthetic.filePrefix(*r.e2);
    const std::vector<double> stored = RDK712RawTSReader::readTSSamples(prefix, 0, 1, ADC_COUNTS, false);
    ASSERT_FALSE(stored.empty());
    // Each reconstructed sample may differ from the generated signal by at most one count step,
    // which is the tolerance of the check below.
    const double step = r.e2->countStep();
    // The counts read back are 24-bit; the scale factor applies to them as stored, shifted by 8 bits.
    for (size_t n = 0; n < stored.size(); ++n)
        ASSERT_NEAR(stored[n] * 256.0 * reader->getFinalScaleFactor(), r.e2->physicalAt(n), step) << n;

    // Inverting polarity on the row only flips the sign of the final scale factor of a reader
    // built afterwards.
    r.chan->setData(ChannelDataCols::ChanPolarityInverted, true);
    const std::shared_ptr<VtChannel> inverted = VtChannelLoader(r.recIndex(), r.chanIndex()).channel();
    EXPECT_DOUBLE_EQ(inverted->getFinalScaleFactor(), -reader->getFinalScaleFactor());
}

TEST(ChannelLoader, EditsReachNewReadersOnly) {
    LoadedRecording r;
    const std::shared_ptr<VtChannel> before = VtChannelLoader(r.recIndex(), r.chanIndex()).channel();
    r.chan->setData(ChannelDataCols::ChanDipoleLengthPos, 10.0);
    const std::shared_ptr<VtChannel> after = VtChannelLoader(r.recIndex(), r.chanIndex()).channel();
    EXPECT_FLOAT_EQ(before->metadata.dipoleLength, 100.0f);
    // The reader built before the edit keeps 40 + 60 = 100, while the new one reads 10 + 60 = 70.
    EXPECT_FLOAT_EQ(after->metadata.dipoleLength, 70.0f);
}

TEST(ChannelLoader, MissingChannelFilesThrow) {
    LoadedRecording r(false);
    try {
        VtChannelLoader loader(r.recIndex(), r.chanIndex());
        // This is reached only if construction succeeds, because the loader throws from its
        // constructor, before channel() could be called.
        FAIL() << "no exception";
    } catch (const VtException& e) {
        EXPECT_NE(std::string(e.what()).find("because the data files are missing or damaged."), std::string::npos)
            << e.what();
    }
}
