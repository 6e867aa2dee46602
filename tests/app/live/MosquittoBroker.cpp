/*
 * Runs a private message broker for tests. The constructor fixes the password file path in the
 * test folder, and addUser fills that file with the system's password tool. start writes a
 * configuration file, launches the broker with it and polls until its listeners accept. Users and
 * TLS must be set before start, since the configuration is written only there. The process is held
 * in a unique_ptr; stop, also run by the destructor, terminates it and kills it if it lingers.
 */
#include "MosquittoBroker.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

namespace {
// Connects with a 200 ms limit. abort drops the connection at once, without a graceful close.
bool accepts(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    const bool up = socket.waitForConnected(200);
    socket.abort();
    return up;
}

// Searches PATH first, then the sbin directories where such daemons are often installed and which
// PATH may lack.
QString findTool(const QString& name) {
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(name, {"/usr/sbin", "/usr/local/sbin", "/sbin", "/usr/bin"});
    return found;
}
} // namespace

MosquittoBroker::MosquittoBroker(const QString& folder) : m_folder(folder) {
    m_passwordFile = QDir(folder).filePath("broker.passwd");
}

MosquittoBroker::~MosquittoBroker() {
    stop();
}

QString MosquittoBroker::program() {
    return findTool("mosquitto");
}

// Listening on port 0 makes the system pick a free port. The probe closes on return, so the port
// is free only until someone else binds it.
quint16 MosquittoBroker::freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

void MosquittoBroker::addUser(const QString& user, const QString& password) {
    QStringList args;
    // "-c" creates the file anew, so only the first user passes it and later users are appended.
    // "-b" takes the password from the command line.
    if (!m_haveUsers)
        args << "-c";
    args << "-b" << m_passwordFile << user << password;
    QProcess tool;
    tool.start(findTool("mosquitto_passwd"), args);
    tool.waitForFinished(10000);
    m_haveUsers = true;
}

bool MosquittoBroker::start() {
    if (program().isEmpty()) {
        m_error = "no broker program";
        return false;
    }
    m_port = freePort();
    QString conf;
    // Run as ourselves even when the test runs as root, so the broker reads the test's files.
    const passwd* me = getpwuid(geteuid());
    if (me)
        conf += QStringLiteral("user %1\n").arg(QString::fromLocal8Bit(me->pw_name));
    conf += "persistence false\nallow_anonymous false\n";
    if (m_haveUsers)
        conf += QStringLiteral("password_file %1\n").arg(m_passwordFile);
    // The plain listener is bound to loopback only. With TLS on, a second loopback port is added
    // with the authority file, certificate and key.
    conf += QStringLiteral("listener %1 127.0.0.1\n").arg(m_port);
    if (m_tlsOn) {
        m_tlsPort = freePort();
        conf += QStringLiteral("listener %1 127.0.0.1\ncafile %2\ncertfile %3\nkeyfile %4\n")
                    .arg(m_tlsPort)
                    .arg(m_tls.caFile, m_tls.certFile, m_tls.keyFile);
    }
    const QString confPath = QDir(m_folder).filePath("broker.conf");
    QFile file(confPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(conf.toUtf8()) < 0) {
        m_error = "cannot write " + confPath;
        return false;
    }
    file.close();

    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // Merged channels let readAll include the broker's error output in m_error.
    m_process->start(program(), {"-c", confPath});
    if (!m_process->waitForStarted(5000)) {
        m_error = "broker did not start: " + m_process->errorString();
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    // For up to 10 s, fails early if the broker exits. Succeeds once the plain port, and with TLS
    // also the TLS port, accept a connection.
    while (clock.elapsed() < 10000) {
        if (m_process->state() != QProcess::Running) {
            m_error = "broker ended: " + QString::fromLocal8Bit(m_process->readAll());
            return false;
        }
        if (accepts(m_port) && (!m_tlsOn || accepts(m_tlsPort)))
            return true;
        QTest::qWait(50);
    }
    m_error = "broker did not accept connections: " + QString::fromLocal8Bit(m_process->readAll());
    return false;
}

void MosquittoBroker::stop() {
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        // A polite stop first, with up to 5 s to finish; kill only after that.
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(2000);
        }
    }
    m_process.reset();
}
