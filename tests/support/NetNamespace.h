#pragma once

// Runs tests of the calling executable again inside a network namespace of their own, for traffic
// that must not leave the machine (a multicast join, a name look-up). Header-only, like ModalDriver.
#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <gtest/gtest.h>

namespace orvtest {

// Runs the one test `filter` names (DISABLED_ tests included) in a fresh network namespace whose
// loopback is up; `multicastRoute` adds multicast on it and a route for 224.0.0.0/4. Skips the
// calling test where no namespace can be made.
inline void runInNetNamespace(const QString& filter, bool multicastRoute) {
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    const QString ip =
        QStandardPaths::findExecutable(QStringLiteral("ip"), {"/usr/sbin", "/sbin", "/usr/bin"});
    if (unshare.isEmpty() || ip.isEmpty())
        GTEST_SKIP() << "unshare or ip not found: not tested";
    if (QProcess::execute(unshare, {"--net", "true"}) != 0)
        GTEST_SKIP() << "no network namespace can be made here: not tested";
    QString script = QStringLiteral("set -e; \"$1\" link set lo up; ");
    if (multicastRoute)
        script += QStringLiteral("\"$1\" link set lo multicast on; \"$1\" route add 224.0.0.0/4 dev lo; ");
    script += QStringLiteral("exec \"$2\" --gtest_also_run_disabled_tests --gtest_filter=\"$3\"");
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(unshare,
                {"--net", "sh", "-c", script, "sh", ip, QCoreApplication::applicationFilePath(), filter});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

} // namespace orvtest
