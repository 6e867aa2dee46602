// The catalogue of decimation schemes, its filtered view and the scheme drawings.
#include "receiverconfig/DecimationModel.h"
#include "receiverconfig/DecimationProxyModel.h"
#include "receiverconfig/DiagramDecimationScene.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QJsonObject>
#include <QStringList>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Wraps a fresh DecimationModel, parented to the proxy so that the proxy's lifetime governs it.
// The constructor sets the mode, rate and receiver filters, then calls invalidate so the rows are
// filtered again with the new values.
struct Catalogue {
    Catalogue(RecordingMode mode, int rate, ReceiverTypes type = RECEIVER_KVR4M) {
        proxy.setSourceModel(new DecimationModel(&proxy));
        proxy.setFilters(mode, rate, type);
        proxy.invalidate();
    }
    // Returns the Id column of every row the proxy still shows, in proxy order. proxy.data takes
    // plain row and column numbers.
    std::vector<int> offeredIds() const {
        std::vector<int> ids;
        for (int row = 0; row < proxy.rowCount(); ++row)
            ids.push_back(proxy.data(row, DecimationModel::Id).toInt());
        return ids;
    }
    DecimationProxyModel proxy;
};

// Rebuilds a decimation object from one catalogue row. The divider and older-layout fields sit at
// the top level, and the period and the five interleave counts go under "version_1". Each value is
// read from the row as an integer.
QSharedPointer<DecimationInterpreter> interpreterOfRow(const DecimationModel& model, int row) {
    auto value = [&](int column) { return model.index(row, column).data().toInt(); };
    QJsonObject v1{{"period", value(DecimationModel::Period)},
                   {"interleave_96k", value(DecimationModel::Interleave96k)},
                   {"interleave_24k", value(DecimationModel::Interleave24k)},
                   {"interleave_2400", value(DecimationModel::Interleave2400)},
                   {"interleave_150", value(DecimationModel::Interleave150)},
                   {"interleave_30", value(DecimationModel::Interleave30)}};
    QJsonObject object{{"divider_id", value(DecimationModel::DividerId)},
                       {"interleave_lev0", value(DecimationModel::InterleaveLev0)},
                       {"interleave_lev1", value(DecimationModel::InterleaveLev1)},
                       {"version_1", v1}};
    return QSharedPointer<DecimationInterpreter>::create(RECEIVER_KVR4M, object);
}

} // namespace

// Both testers use fatal reporting, so any breach of the item-model contract stops the test as
// soon as the model or the filtered proxy shows it.
TEST(DecimationCatalogueTest, ModelsPassTheTester) {
    DecimationModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    DecimationProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setFilters(RECORDING_MODE_SPARSE, 96000, RECEIVER_KVR4N);
    proxy.invalidate();
    QAbstractItemModelTester proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);

    // The model has 14 rows. Indexes past row 13, at row −1 or at column 17 are invalid. Data at
    // an invalid index is empty, and rows have no children.
    EXPECT_EQ(model.rowCount(), 14);
    EXPECT_FALSE(model.index(14, 0).isValid());
    EXPECT_FALSE(model.index(-1, 0).isValid());
    EXPECT_FALSE(model.index(0, 17).isValid());
    EXPECT_FALSE(model.data(model.index(20, 0)).isValid());
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
    EXPECT_EQ(model.index(13, DecimationModel::Drawing).data().toString(), ":/img/30.2.2.0.1-Decimation.svg");
    EXPECT_EQ(model.index(2, DecimationModel::ShortName).data().toString(), "2400 s/s");
    EXPECT_EQ(model.index(5, 0).data(Qt::ToolTipRole).toString(), "150 samples per second");
    EXPECT_TRUE(model.index(0, 0).data(Qt::UserRole).canConvert<DecimationModel::DecItem>());
    // Column values come back typed: a resource path, a short name, a tooltip, a DecItem under
    // Qt::UserRole and a double card space.
    EXPECT_EQ(model.index(3, DecimationModel::CardSpace).data().toDouble(), 0.2765);
}

TEST(DecimationCatalogueTest, OfferedRowsPerModeAndRate) {
    struct Case {
        RecordingMode mode;
        int rate;
        std::vector<int> rows;
    };
    // The expected lists show which catalogue ids each mode and rate offers on a KVR4M. Row 7 is
    // never offered in continuous mode at 96000. Sparse mode at 96000 adds ids 12 and 13 to the
    // ids 9–11 offered at 24000.
    const Case cases[] = {
        {RECORDING_MODE_CONTINUOUS, 24000, {0, 1, 2, 3}},
        {RECORDING_MODE_CONTINUOUS, 96000, {4, 5, 6, 8}},
        {RECORDING_MODE_SPARSE, 24000, {9, 10, 11}},
        {RECORDING_MODE_SPARSE, 96000, {9, 10, 11, 12, 13}},
    };
    for (const Case& c : cases) {
        Catalogue catalogue(c.mode, c.rate);
        EXPECT_EQ(catalogue.offeredIds(), c.rows) << c.mode << " " << c.rate;
        // DEC_24000_96K is offered in none of these four filters, so its lookup gives −1 each
        // time.
        EXPECT_EQ(catalogue.proxy.getIdxOfDecId(DecimationModel::DEC_24000_96K), -1);
        EXPECT_EQ(catalogue.proxy.sourceModel()->rowCount(), 14);
        EXPECT_FALSE(catalogue.proxy.data(-1, 0).isValid());
        // A proxy row equal to the number of rows offered is one past the end, so it gives no
        // data.
        EXPECT_FALSE(catalogue.proxy.data(static_cast<int>(c.rows.size()), 0).isValid());
    }
    Catalogue sparse(RECORDING_MODE_SPARSE, 96000);
    // In sparse mode at 96000 the offered ids are 9–13, so DEC_96K_LOW is at proxy row 3, the
    // fourth of them.
    EXPECT_EQ(sparse.proxy.getIdxOfDecId(DecimationModel::DEC_96K_LOW), 3);
    EXPECT_EQ(sparse.proxy.data(3, DecimationModel::ShortName).toString(), "96ksps Low");
}

TEST(DecimationCatalogueTest, FindsTheSchemeOfAnInterpreter) {
    DecimationModel model;
    auto continuous2400 = interpreterOfRow(model, 2);
    ASSERT_TRUE(continuous2400->getIsContinuousMode());
    Catalogue slow(RECORDING_MODE_CONTINUOUS, 24000);
    Catalogue fast(RECORDING_MODE_CONTINUOUS, 96000);
    // The same continuous 2400 interpreter matches a different catalogue entry at each rate. The
    // rate argument chooses between DEC_2400_24K and DEC_2400_96K.
    EXPECT_EQ(slow.proxy.decSchemeExists(continuous2400, 24000), slow.proxy.getIdxOfDecId(DecimationModel::DEC_2400_24K));
    EXPECT_EQ(fast.proxy.decSchemeExists(continuous2400, 96000), fast.proxy.getIdxOfDecId(DecimationModel::DEC_2400_96K));

    // Full rate as a version-1 object (period 0) matches by rate; as a word (period 1) nowhere.
    auto fullObject = interpreterOfRow(model, 3);
    EXPECT_EQ(slow.proxy.decSchemeExists(fullObject, 24000), slow.proxy.getIdxOfDecId(DecimationModel::DEC_24000_24K));
    EXPECT_EQ(fast.proxy.decSchemeExists(fullObject, 96000), fast.proxy.getIdxOfDecId(DecimationModel::DEC_96000_96K));
    auto fullWord = QSharedPointer<DecimationInterpreter>::create(RECEIVER_KVR4M, decimationScheme(0x40000000u));
    EXPECT_EQ(slow.proxy.decSchemeExists(fullWord, 24000), -1);
    EXPECT_EQ(fast.proxy.decSchemeExists(fullWord, 96000), -1);

    // A burst scheme is found whatever rate is asked, and only hidden by the filters.
    Catalogue sparseFast(RECORDING_MODE_SPARSE, 96000);
    Catalogue sparseSlow(RECORDING_MODE_SPARSE, 24000);
    // For every burst row, asking at 24000 still finds the row in the 96000 proxy. The 24000 proxy
    // finds only rows 9–11, because its filters hide 12 and 13.
    for (int row = 9; row <= 13; ++row) {
        auto burst = interpreterOfRow(model, row);
        ASSERT_FALSE(burst->getIsContinuousMode()) << row;
        // The cast assumes that the ids of rows 9–13 equal their row numbers.
        EXPECT_EQ(sparseFast.proxy.decSchemeExists(burst, 24000),
                  sparseFast.proxy.getIdxOfDecId(static_cast<DecimationModel::DecimationId>(row)))
            << row;
        EXPECT_EQ(sparseSlow.proxy.decSchemeExists(burst, 24000) != -1, row <= 11) << row;
    }
    // A null interpreter is accepted and gives −1.
    EXPECT_EQ(sparseSlow.proxy.decSchemeExists(nullptr, 24000), -1);
}

TEST(DecimationCatalogueTest, ContinuityAndFullRateOfEveryRow) {
    DecimationModel model;
    struct Case {
        int row;
        bool continuous;
        bool fullRate;
    };
    // Rows 3 and 8 are the only full-rate schemes, and rows 9–13 are the only ones that are not
    // continuous.
    const Case cases[] = {{0, true, false},   {1, true, false},   {2, true, false},  {3, true, true},
                          {4, true, false},   {5, true, false},   {6, true, false},  {7, true, false},
                          {8, true, true},    {9, false, false},  {10, false, false}, {11, false, false},
                          {12, false, false}, {13, false, false}};
    for (const Case& c : cases) {
        auto d = interpreterOfRow(model, c.row);
        EXPECT_EQ(d->getIsContinuousMode(), c.continuous) << c.row;
        EXPECT_EQ(d->getIsFullRateMode(), c.fullRate) << c.row;
    }
}

TEST(DecimationCatalogueTest, DefaultsAndBackgrounds) {
    // In continuous mode, KVR4N and ZNL4M default to DEC_96000_96K, while KVR4M and an unknown
    // receiver default to DEC_24000_24K. A KVR4N that is not continuous defaults to DEC_24K_HIGH.
    EXPECT_EQ(DecimationModel::getDefaultDecId(RECEIVER_KVR4M, true), DecimationModel::DEC_24000_24K);
    EXPECT_EQ(DecimationModel::getDefaultDecId(RECEIVER_KVR4N, true), DecimationModel::DEC_96000_96K);
    EXPECT_EQ(DecimationModel::getDefaultDecId(RECEIVER_ZNL4M, true), DecimationModel::DEC_96000_96K);
    EXPECT_EQ(DecimationModel::getDefaultDecId(RECEIVER_UNKNOWN, true), DecimationModel::DEC_24000_24K);
    EXPECT_EQ(DecimationModel::getDefaultDecId(RECEIVER_KVR4N, false), DecimationModel::DEC_24K_HIGH);

    DecimationModel model;
    for (int row = 0; row < 14; ++row) {
        const QVariant background = model.index(row, 0).data(Qt::BackgroundRole);
        // Only rows 9, 12 and 13 have a background colour. Rows 12 and 13 share one colour and row
        // 9 has another. Every other row returns no background.
        if (row == 12 || row == 13)
            EXPECT_EQ(background.value<QColor>(), QColor(153, 204, 255));
        else if (row == 9)
            EXPECT_EQ(background.value<QColor>(), QColor(173, 235, 173));
        else
            EXPECT_FALSE(background.isValid()) << row;
    }
}

TEST(DecimationCatalogueTest, DrawingsAreShownEightHundredPixelsWide) {
    DecimationModel model;
    DiagramDecimationScene scene;
    // Each burst drawing is scaled to 800 pixels wide, and its height stays over 100.
    for (int row = 9; row <= 13; ++row) {
        const QString path = model.index(row, DecimationModel::Drawing).data().toString();
        scene.setCurrentGraphic(path);
        EXPECT_EQ(scene.currentImage().width(), 800) << path.toStdString();
        EXPECT_GT(scene.currentImage().height(), 100) << path.toStdString();
    }
    const QImage last = scene.currentImage();
    // An empty path keeps the image already shown. A path that cannot be loaded leaves a null
    // image.
    scene.setCurrentGraphic(QString());
    EXPECT_EQ(scene.currentImage(), last);
    scene.setCurrentGraphic(":/img/no-such-drawing.svg");
    EXPECT_TRUE(scene.currentImage().isNull());
}
