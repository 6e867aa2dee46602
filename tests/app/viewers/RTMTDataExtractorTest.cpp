// The datagram side of the real-time MT receiver, fed by unicast senders on loopback (the group
// is never joined here, so nothing leaves the machine).
#include "viewers/RTMTDataExtractor.h"

#include <QSignalSpy>
#include <QUuid>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <cmath>

namespace {
using Batch = QMap<int, QList<RTMT_DATA>>;

struct Loopback {
    explicit Loopback(QList<int> receivers, QHostAddress expected = QHostAddress())
        : extractor(receivers, nullptr, 0, QHostAddress(QStringLiteral("225.0.0.25")), expected),
          spy(&extractor, &RTMTDataExtractor::dataReady) {
        sender.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    }
    // Sends every payload before the event loop runs, so they arrive as one burst.
    Batch burst(const QList<QByteArray>& payloads, QUdpSocket* from = nullptr) {
        // Cleared so that takeFirst below returns this burst's batch.
        spy.clear();
        for (const QByteArray& payload : payloads)
            (from ? from : &sender)->writeDatagram(payload, QHostAddress::LocalHost, extractor.localPort());
        if (!spy.wait(5000))
            return Batch{{-1, {}}};
        // takeFirst removes the signal, so a second dataReady left in the spy can be detected
        // afterwards.
        return spy.takeFirst().at(0).value<Batch>();
    }
    RTMTDataExtractor extractor;
    QSignalSpy spy;
    QUdpSocket sender;
};

const QByteArray kFull = R"({"rxid":"10231","f_Hz":8.0,"msg":"ok","v":3,"t_s":1700000000,"Zxy":10.5,"Zyx":-4.25})";
} // namespace

TEST(RTMTDataExtractor, BindsAnEphemeralPortAndIsARealTimeThread) {
    RTMTDataExtractor extractor({1}, nullptr, 0);
    EXPECT_NE(extractor.localPort(), 0);
    EXPECT_EQ(extractor.type(), VT_THREAD_REALTIME_MT);
    EXPECT_FALSE(QUuid(extractor.id()).isNull());
    EXPECT_EQ(RTMTDataExtractor(QList<int>{1}, nullptr, 0).groupAddress(), QHostAddress("225.0.0.25"));
}

// Each payload is sent alone. A dropped payload still produces a dataReady with an empty batch; a
// kept one must give exactly one record under its receiver ID.
TEST(RTMTDataExtractor, ParsesEachPayloadAsTheKeyTableSays) {
    struct Case {
        const char* what;
        QByteArray payload;
        bool kept;
        RTMT_DATA expected;
    };
    const QByteArray nonAscii = QByteArray(R"({"rxid":"10231","msg":"a)") + "\xC3\xA9\x80\xFF" +
                                QByteArray(R"(b","f_Hz":2})");
    const QList<Case> cases = {
        {"all seven keys", kFull, true, {10231, "ok", 3, 1700000000, 8.0, 10.5, -4.25}},
        {"rxid as a number", R"({"rxid":10231,"f_Hz":8,"Zxy":1,"Zyx":1})", false, {}},
        {"rxid not a number", R"({"rxid":"10231x","f_Hz":8})", false, {}},
        {"non-ASCII bytes removed", nonAscii, true, {10231, "ab", 0, 0, 2.0, 0, 0}},
        {"v fractional, t_s beyond 32 bits", R"({"rxid":"10231","v":2.5,"t_s":2147483648,"f_Hz":1})", true,
         {10231, "", 0, 0, 1.0, 0, 0}},
        {"negative whole numbers kept", R"({"rxid":"10231","v":-7,"t_s":-2147483648})", true,
         {10231, "", -7, -2147483647 - 1, 0, 0, 0}},
        {"no f_Hz, wrong types", R"({"rxid":"10231","msg":5,"Zxy":"1","Zyx":[1]})", true, {10231, "", 0, 0, 0, 0, 0}},
        {"JSON array", R"([{"rxid":"10231"}])", false, {}},
        {"not JSON", "rxid=10231 f=8", false, {}},
        {"other receiver", R"({"rxid":"999","f_Hz":8})", false, {}},
    };
    Loopback loop({10231});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Batch batch = loop.burst({c.payload});
        ASSERT_FALSE(batch.contains(-1)) << "no dataReady";
        if (!c.kept) {
            EXPECT_TRUE(batch.isEmpty());
            continue;
        }
        ASSERT_EQ(batch.keys(), QList<int>{10231});
        ASSERT_EQ(batch[10231].size(), 1);
        const RTMT_DATA& got = batch[10231].first();
        EXPECT_EQ(got.rxid, c.expected.rxid);
        EXPECT_EQ(got.msg, c.expected.msg);
        EXPECT_EQ(got.v, c.expected.v);
        EXPECT_EQ(got.t_s, c.expected.t_s);
        EXPECT_EQ(got.f_Hz, c.expected.f_Hz);
        EXPECT_EQ(got.Zxy, c.expected.Zxy);
        EXPECT_EQ(got.Zyx, c.expected.Zyx);
    }
}

TEST(RTMTDataExtractor, OneBurstIsOneBatchInArrivalOrder) {
    Loopback loop({10231, 7});
    // Three datagrams sent before the event loop runs make one batch. QMap orders the keys, so 7
    // comes before 10231, and each receiver's records keep their arrival order.
    const Batch batch = loop.burst({R"({"rxid":"10231","f_Hz":8,"Zxy":1})", R"({"rxid":"7","f_Hz":8})",
                                    R"({"rxid":"10231","f_Hz":8,"Zxy":2})"});
    EXPECT_EQ(loop.spy.size(), 0) << "more than one dataReady for one burst";
    ASSERT_EQ(batch.keys(), (QList<int>{7, 10231}));
    ASSERT_EQ(batch[10231].size(), 2);
    EXPECT_EQ(batch[10231][0].Zxy, 1.0);
    EXPECT_EQ(batch[10231][1].Zxy, 2.0);

    // Datagrams only for receivers not listened to still give a dataReady, with an empty batch
    // rather than the timeout marker.
    const Batch others = loop.burst({R"({"rxid":"1","f_Hz":8})", R"({"rxid":"2","f_Hz":8})"});
    EXPECT_TRUE(others.isEmpty());
    EXPECT_FALSE(others.contains(-1));
}

TEST(RTMTDataExtractor, AnIdListedTwiceGivesOneRecordPerDatagram) {
    Loopback loop({5});
    // Listening to 5 a second time must not double its records.
    loop.extractor.listenToReceiver(5);
    EXPECT_EQ(loop.burst({R"({"rxid":"5","f_Hz":1})"})[5].size(), 1);
}

TEST(RTMTDataExtractor, WithAnExpectedSenderOnlyItsDatagramsArrive) {
    Loopback loop({10231}, QHostAddress(QStringLiteral("127.0.0.1")));
    QUdpSocket stranger;
    ASSERT_TRUE(stranger.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0)) << "127.0.0.2 not usable";
    // An empty result also proves a dataReady arrived, since a timeout batch holds the -1 key.
    EXPECT_TRUE(loop.burst({R"({"rxid":"10231","f_Hz":4,"Zxy":99})"}, &stranger).isEmpty());
    const Batch own = loop.burst({R"({"rxid":"10231","f_Hz":4,"Zxy":3})"});
    ASSERT_EQ(own[10231].size(), 1);
    EXPECT_EQ(own[10231][0].Zxy, 3.0);

    // Without an expected sender (the opener does not know the receiver) both are taken.
    Loopback open({10231});
    EXPECT_EQ(open.burst({R"({"rxid":"10231"})"}, &stranger)[10231].size(), 1);
}
