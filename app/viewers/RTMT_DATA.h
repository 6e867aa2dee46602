#pragma once

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

// One real-time MT estimate of a listened receiver, as read from one datagram.
struct RTMT_DATA {
    qint32 rxid = 0;
    QString msg;
    qint32 v = 0;
    qint32 t_s = 0;
    double f_Hz = 0.0;
    double Zxy = 0.0; // (mV/km)/nT
    double Zyx = 0.0; // (mV/km)/nT
};

Q_DECLARE_METATYPE(RTMT_DATA)
Q_DECLARE_METATYPE(QList<RTMT_DATA>)
