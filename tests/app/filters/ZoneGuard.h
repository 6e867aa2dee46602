#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

// Sets the process time zone for the life of the object.
class ZoneGuard {
public:
    explicit ZoneGuard(const char* zone) : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneGuard() {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_old;
    bool m_had;
};
