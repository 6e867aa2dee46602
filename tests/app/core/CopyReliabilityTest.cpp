#include "CopyFixtures.h"

#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <iostream>
#include <random>

using namespace copytest;

// Copies a recording of about 200 small files while the user cancels, pauses and resumes at random
// moments. Whatever happens, the source stays as it was and the project holds either the complete,
// identical recording or what it held before. ORV_COPY_SEED repeats a run.
TEST(CopyReliability, RandomCancelPauseAndResumeNeverLoseOrCorruptFiles) {
    std::random_device device;
    const unsigned seed = qEnvironmentVariableIsSet("ORV_COPY_SEED")
                              ? qEnvironmentVariable("ORV_COPY_SEED").toUInt()
                              : device();
    std::cout << "copy reliability seed: " << seed << " (set ORV_COPY_SEED to repeat)" << std::endl;
    std::mt19937 rng(seed);
    auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };

    QTemporaryDir sources;
    const QString source = makeRecording(sources.path(), 50);
    const auto sourceSums = checksums(source);
    ASSERT_EQ(sourceSums.size(), 203);

    int succeeded = 0, cancelled = 0;
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(seed));
        QTemporaryDir project;
        const bool update = pick(2) == 1;
        if (update) {
            // An interrupted earlier copy: the first files of every channel, older metadata files.
            makeRecording(project.path(), 1 + pick(50));
            for (const char* top : {"recmeta.json", "orvanta_recmeta.json", "config.json"})
                writeFile(project.path() + "/" + kRecording + "/" + top, QByteArray("older ") + top);
        }
        const auto before = checksums(project.path());

        auto* copy = makeCopy(source, project.path());
        const int items = copy->itemCount();
        const int cancelAt = pick(3) == 0 ? -1 : pick(items + 1);
        const int pauseAt = pick(2) == 0 ? -1 : pick(items + 1);
        const int pauseMs = pick(20);
        bool pausedOnce = false;
        QObject context;
        QObject::connect(copy, &VtThread::update, &context, [&, copy](QString, int done) {
            if (pauseAt >= 0 && !pausedOnce && done >= pauseAt) {
                pausedOnce = true;
                copy->pause();
                QTimer::singleShot(pauseMs, &context, [copy] { copy->resume(); });
            }
            if (cancelAt >= 0 && done >= cancelAt)
                copy->cancel();
        });
        if (cancelAt == 0)
            QTimer::singleShot(pick(3), &context, [copy] { copy->cancel(); });
        QSignalSpy success(copy, &VtThread::success);

        ASSERT_TRUE(runToEnd(copy, 30000));
        ASSERT_FALSE(copy->isRunning());

        EXPECT_EQ(sumsDiffer(checksums(source), sourceSums), "");
        if (!success.isEmpty()) {
            ++succeeded;
            EXPECT_EQ(entries(project.path()), QStringList{kRecording});
            // An update keeps the project's own metadata copy, which holds the user's edits.
            auto want = sourceSums;
            if (update)
                want["orvanta_recmeta.json"] = before.value(kRecording + "/orvanta_recmeta.json");
            EXPECT_EQ(sumsDiffer(checksums(project.path() + "/" + kRecording), want), "");
        } else {
            ++cancelled;
            EXPECT_EQ(sumsDiffer(checksums(project.path()), before), "")
                << (update ? "update" : "new recording");
            EXPECT_EQ(entries(project.path()), update ? QStringList{kRecording} : QStringList{});
        }
        delete copy;
        if (HasFailure())
            break;
    }
    std::cout << succeeded << " copies completed, " << cancelled << " cancelled" << std::endl;
}
