#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstring>

// Bounded reads from a mask file held in memory: every read checks the bytes left, so a
// damaged count can neither read past the end nor make the reader allocate.
class MaskFileReader {
public:
    explicit MaskFileReader(QByteArray data) : m_data(std::move(data)) {}

    qint64 size() const { return m_data.size(); }
    qint64 pos() const { return m_pos; }
    qint64 remaining() const { return size() - m_pos; }
    bool seek(qint64 pos) {
        if (pos < 0 || pos > size())
            return false;
        m_pos = pos;
        return true;
    }
    bool skip(qint64 n) { return n >= 0 && n <= remaining() && seek(m_pos + n); }
    // Copies n bytes; false (nothing copied) when fewer are left.
    bool read(void* out, qint64 n) {
        if (n < 0 || n > remaining())
            return false;
        std::memcpy(out, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return true;
    }
    template <typename T> bool read(T* out) { return read(out, qint64(sizeof(T))); }
    const QByteArray& bytes() const { return m_data; }

    // The whole file; false when it cannot be opened or read.
    static bool readFile(const QString& path, QByteArray* out) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        *out = file.readAll();
        return file.error() == QFile::NoError;
    }
    // A fixed-size text field: UTF-8 up to its first NUL.
    static QString text(const char* field, int size) {
        return QString::fromUtf8(field, int(strnlen(field, size_t(size))));
    }

private:
    QByteArray m_data;
    qint64 m_pos = 0;
};
