#pragma once

#include <QProcess>
#include <QString>

#include <memory>

// A message broker of the test's own on 127.0.0.1: the system's broker program started from a
// configuration written into the test's folder, with free ports, no anonymous access and a
// password file; optionally a second listener with TLS. Stopped when the object goes.
class MosquittoBroker {
public:
    struct Tls {
        QString caFile;
        QString certFile;
        QString keyFile;
    };

    explicit MosquittoBroker(const QString& folder);
    ~MosquittoBroker();

    // The broker program, or empty when the system has none.
    static QString program();
    static quint16 freePort();

    void addUser(const QString& user, const QString& password);
    void enableTls(const Tls& tls) { m_tls = tls; m_tlsOn = true; }
    // Starts and waits until every listener accepts connections; false with the reason in error().
    bool start();
    void stop();

    quint16 port() const { return m_port; }
    quint16 tlsPort() const { return m_tlsPort; }
    QString error() const { return m_error; }

private:
    QString m_folder;
    QString m_passwordFile;
    bool m_haveUsers = false;
    bool m_tlsOn = false;
    Tls m_tls;
    quint16 m_port = 0;
    quint16 m_tlsPort = 0;
    std::unique_ptr<QProcess> m_process;
    QString m_error;
};
