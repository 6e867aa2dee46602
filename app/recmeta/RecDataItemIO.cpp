#include "recmeta/RecDataItemIO.h"

#include <QDateTime>

RecDataItemIO::RecDataItemIO(const QString& path, bool readOnly) : RecDataIO(path, readOnly), m_legacy(false) {}

RecDataItemIO::RecDataItemIO(const QJsonObject& json, bool legacy) : RecDataIO(json, !legacy), m_legacy(legacy) {}

QString RecDataItemIO::generateUniqueID(const QString& serial, quint32 startSeconds) {
    return serial + QLatin1Char('_') +
           QDateTime::fromSecsSinceEpoch(static_cast<qint64>(startSeconds), Qt::UTC)
               .toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
}
