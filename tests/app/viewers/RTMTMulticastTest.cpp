// Multicast for real, inside a network namespace that this test makes: nothing is sent outside
// it. The outer tests start this executable again inside the namespace and run the DISABLED_
// tests there.
#include "plots/VtAxisRect.h"
#include "plots/VtSinglePlot.h"
#include "support/ModalDriver.h"
#include "support/NetNamespace.h"
#include "viewers/RTMTViewer.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <QUdpSocket>
#include <gtest/gtest.h>

namespace {
const QHostAddress kGroup(QStringLiteral("225.0.0.25"));

// Seventeen significant digits let every double survive the text round trip, so the tests can
// compare values exactly.
QByteArray estimate(int id, double f, double zxy, double zyx) {
    return QStringLiteral(R"({"rxid":"%1","f_Hz":%2,"Zxy":%3,"Zyx":%4,"msg":"rt","v":1,"t_s":0})")
        .arg(id)
        .arg(f, 0, 'g', 17)
        .arg(zxy, 0, 'g', 17)
        .arg(zyx, 0, 'g', 17)
        .toUtf8();
}
} // namespace

TEST(RTMTMulticast, JoinsTheGroupAndReceivesInANamespace) {
    orvtest::runInNetNamespace(QStringLiteral("RTMTNamespace.DISABLED_JoinsAndReceives"), true);
}

TEST(RTMTMulticast, AFailedJoinLeavesTheViewerIdleInANamespace) {
    orvtest::runInNetNamespace(QStringLiteral("RTMTNamespace.DISABLED_FailedJoinLeavesViewerIdle"), false);
}

TEST(RTMTNamespace, DISABLED_JoinsAndReceives) {
    // The extractor alone: datagrams keep arriving at the bound port while the join runs.
    QUdpSocket sender;
    ASSERT_TRUE(sender.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    {
        // start() runs the join. Datagrams sent to the bound port while it runs are meant to check
        // that reception goes on during the join.
        RTMTDataExtractor extractor({10231}, nullptr, 0);
        QSignalSpy joined(&extractor, &RTMTDataExtractor::connectionUpdated);
        QSignalSpy data(&extractor, &RTMTDataExtractor::dataReady);
        extractor.start();
        for (int i = 0; i < 20 && joined.isEmpty(); ++i) {
            sender.writeDatagram(estimate(10231, 1, 1, 1), QHostAddress::LocalHost, extractor.localPort());
            QTest::qWait(5);
        }
        // The join signal may already have come during the send loop, so the wait runs only if it
        // has not.
        ASSERT_TRUE(!joined.isEmpty() || joined.wait(5000));
        EXPECT_TRUE(joined.first().at(0).toBool());
        // The thread ends once the join is done; datagrams are still received afterwards.
        EXPECT_TRUE(extractor.wait(5000));
        data.clear();
        // Sent to the group address, so this datagram can arrive only through the joined group.
        sender.writeDatagram(estimate(10231, 8, 10, 20), kGroup, extractor.localPort());
        ASSERT_TRUE(data.wait(5000)) << "nothing arrived through the group";
        const auto batch = data.first().at(0).value<QMap<int, QList<RTMT_DATA>>>();
        ASSERT_EQ(batch.value(10231).size(), 1);
        EXPECT_EQ(batch[10231][0].f_Hz, 8.0);
    }

    // The viewer in connect-now mode, as the live monitoring opens it, with two curves; another
    // machine sending for the same receiver id is not listened to.
    QUdpSocket stranger;
    ASSERT_TRUE(stranger.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    // Receiver 10231 in connect-now mode, joining the group and taking datagrams only from
    // 127.0.0.1.
    RTMTViewer viewer(10231, true, nullptr, 0, kGroup, QHostAddress(QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(viewer.connectButton()->isHidden());
    ASSERT_NE(viewer.extractor(), nullptr);
    const quint16 port = viewer.extractor()->localPort();
    for (int i = 0; i < 500 && viewer.statusText() != "Connected. Waiting for reply..."; ++i)
        QTest::qWait(10);
    EXPECT_EQ(viewer.statusText(), "Connected. Waiting for reply...");
    EXPECT_FALSE(viewer.connectButton()->isEnabled());
    for (int k = 0; k < 30; ++k) {
        // Three frequencies per octave from 1000 Hz down to about 1.23 Hz. Each impedance is built
        // as sqrt(rho * f / 0.2), so the viewer should recover rho. For example, at 1000 Hz rhoXY
        // is 10 + 90 / 1.01, about 99.1, and Zxy is about 704.
        const double f = 1000.0 / std::pow(2.0, k / 3.0);
        // A layered earth seen from above: 100 Ohm.m at high frequencies, 10 Ohm.m below.
        const double rhoXY = 10.0 + 90.0 / (1.0 + 10.0 / f);
        const double rhoYX = 20.0 + 60.0 / (1.0 + 3.0 / f);
        sender.writeDatagram(estimate(10231, f, std::sqrt(rhoXY * f / 0.2), std::sqrt(rhoYX * f / 0.2)), kGroup,
                             port);
        // The stranger sends at three times each frequency, so at k = 0 it sends 3000 Hz, which
        // must not appear in the series.
        stranger.writeDatagram(estimate(10231, 3 * f, 1, 1), kGroup, port);
    }
    for (int i = 0; i < 500 && (viewer.series().empty() || viewer.series().at(10231).frequencies.size() < 30); ++i)
        QTest::qWait(10);
    ASSERT_EQ(viewer.series().count(10231), 1u);
    // A short extra wait lets late stranger estimates arrive before the counts are checked.
    QTest::qWait(50);
    EXPECT_EQ(viewer.series().at(10231).frequencies.size(), 30);
    EXPECT_FALSE(viewer.series().at(10231).frequencies.contains(3000.0))
        << "the stranger's estimates were taken";
    EXPECT_NEAR(viewer.series().at(10231).xyResistivities.first(), 10.0 + 90.0 / 1.01, 1e-6);
    EXPECT_EQ(viewer.statusText(), "Connected");
    // One curve for the xy resistivities and one for the yx.
    EXPECT_EQ(viewer.plot()->axisRect->graphs.size(), 2);

    const QString shots = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        viewer.show();
        QTest::qWait(200);
        viewer.grab().save(QDir(shots).filePath("rtmt_viewer.png"));
    }
}

TEST(RTMTNamespace, DISABLED_FailedJoinLeavesViewerIdle) {
    RTMTViewer viewer(10231, false, nullptr, 0, kGroup, QHostAddress(QStringLiteral("127.0.0.1")));
    ModalDriver driver;
    // Two boxes are queued to be answered, one for each Connect click.
    driver.answerBox().answerBox();
    viewer.connectButton()->click();
    for (int i = 0; i < 500 && driver.boxes().empty(); ++i)
        QTest::qWait(10);
    ASSERT_EQ(driver.boxes().size(), 1u);
    EXPECT_EQ(driver.boxes()[0].title, "Connection failed");
    EXPECT_EQ(driver.boxes()[0].text, "Unable to join the multicast group address.");
    // Gives the viewer time to drop its listener after the box is answered.
    QTest::qWait(50);
    EXPECT_EQ(viewer.statusText(), "Idle");
    EXPECT_EQ(viewer.extractor(), nullptr);
    EXPECT_TRUE(viewer.connectButton()->isEnabled());

    // A second Connect must make a new listener. driver.done() then waits for its failure box to
    // be answered too.
    viewer.connectButton()->click();
    EXPECT_NE(viewer.extractor(), nullptr) << "Connect made no new listener";
    for (int i = 0; i < 500 && !driver.done(); ++i)
        QTest::qWait(10);
    EXPECT_EQ(driver.boxes().size(), 2u);
    EXPECT_FALSE(driver.timedOut());
}
