#include "TestCertificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {
// Waits at most 30 seconds. A timeout, a crash or a nonzero exit code all count as failure, and
// the failure text holds the arguments and everything openssl printed.
bool run(const QStringList& args, const QString& folder, QString* error) {
    QProcess openssl;
    openssl.setWorkingDirectory(folder);
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    // Bare names such as ca.key and server.csr resolve against the working directory set above, so
    // they land in `folder` next to the absolute paths.
    openssl.start(QStandardPaths::findExecutable("openssl"), args);
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        *error = "openssl " + args.join(' ') + ": " + QString::fromLocal8Bit(openssl.readAll());
        return false;
    }
    return true;
}

// Makes a new key on the prime256v1 curve and writes it unencrypted (-nodes), so openssl never
// stops to ask for a passphrase.
const QStringList EC_KEY = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
} // namespace

bool TestCertificates::make(const QString& folder, QString* error) {
    if (QStandardPaths::findExecutable("openssl").isEmpty()) {
        *error = "no openssl command";
        return false;
    }
    const QDir dir(folder);
    caFile = dir.filePath("ca.crt");
    otherCaFile = dir.filePath("other-ca.crt");
    serverCert = dir.filePath("server.crt");
    serverKey = dir.filePath("server.key");
    QFile ext(dir.filePath("server.ext"));
    if (!ext.open(QIODevice::WriteOnly) || ext.write("subjectAltName=IP:127.0.0.1\n") < 0) {
        *error = "cannot write server.ext";
        return false;
    }
    ext.close();
    // The && chain keeps the order signing needs: ca.key, ca.crt and server.csr must exist before
    // the final x509 step, which also creates a serial file with -CAcreateserial.
    return run(QStringList{"req", "-x509"} + EC_KEY + QStringList{"-keyout", "ca.key", "-out", caFile, "-days", "2", "-subj", "/CN=Test CA"}, folder, error)
           && run(QStringList{"req", "-x509"} + EC_KEY + QStringList{"-keyout", "other-ca.key", "-out", otherCaFile, "-days", "2", "-subj", "/CN=Other CA"}, folder, error)
           && run(QStringList{"req"} + EC_KEY + QStringList{"-keyout", serverKey, "-out", "server.csr", "-subj", "/CN=127.0.0.1"}, folder, error)
           && run({"x509", "-req", "-in", "server.csr", "-CA", caFile, "-CAkey", "ca.key", "-CAcreateserial", "-out",
                   serverCert, "-days", "2", "-extfile", "server.ext"},
                  folder, error);
}
