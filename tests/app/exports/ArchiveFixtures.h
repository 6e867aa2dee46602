#pragma once

// Site archives written and read with zlib alone, in the layout the format gives: records of a
// 32-bit big-endian name length, the UTF-16BE name, a 32-bit big-endian data length and the data
// (a 4-byte big-endian size, then a zlib stream).
#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace archivefx {

inline quint32 be32(const QByteArray& b, int at) {
    return (quint32(uchar(b[at])) << 24) | (quint32(uchar(b[at + 1])) << 16) | (quint32(uchar(b[at + 2])) << 8) |
           quint32(uchar(b[at + 3]));
}

inline QByteArray be32(quint32 v) {
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (24 - 8 * i));
    return b;
}

inline QByteArray utf16be(const QString& name) {
    QByteArray bytes;
    for (QChar c : name) {
        bytes.append(char(c.unicode() >> 8));
        bytes.append(char(c.unicode() & 0xff));
    }
    return bytes;
}

struct ParsedRecord {
    QString name;
    QByteArray packed;
    QByteArray contents;
};

// The format read with zlib's own uncompress.
inline std::vector<ParsedRecord> parseArchive(const QByteArray& bytes) {
    std::vector<ParsedRecord> records;
    int at = 0;
    while (at < bytes.size()) {
        ParsedRecord r;
        const quint32 l = be32(bytes, at);
        at += 4;
        for (quint32 i = 0; i < l; i += 2)
            r.name += QChar(ushort((uchar(bytes[at + int(i)]) << 8) | uchar(bytes[at + int(i) + 1])));
        at += int(l);
        const quint32 m = be32(bytes, at);
        at += 4;
        r.packed = bytes.mid(at, int(m));
        at += int(m);
        const quint32 size = be32(r.packed, 0);
        r.contents.resize(int(size));
        if (size > 0) {
            uLongf out = size;
            EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(r.contents.data()), &out,
                                 reinterpret_cast<const Bytef*>(r.packed.constData()) + 4, uLong(m - 4)),
                      Z_OK);
            EXPECT_EQ(out, size);
        }
        records.push_back(r);
    }
    EXPECT_EQ(at, bytes.size());
    return records;
}

// One record written with zlib's compress2.
inline QByteArray zlibRecord(const QString& name, const QByteArray& contents) {
    const QByteArray nameBytes = utf16be(name);
    QByteArray packed = be32(quint32(contents.size()));
    if (!contents.isEmpty()) {
        uLongf bound = compressBound(uLong(contents.size()));
        QByteArray z(int(bound), 0);
        EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(z.data()), &bound,
                            reinterpret_cast<const Bytef*>(contents.constData()), uLong(contents.size()), 6),
                  Z_OK);
        packed += z.left(int(bound));
    }
    return be32(quint32(nameBytes.size())) + nameBytes + be32(quint32(packed.size())) + packed;
}

// Appends to `archive` one record of `size` bytes that `fill` makes a block at a time (offset,
// block), deflated by streaming at `level`: large records without holding them in memory.
inline void appendStreamedRecord(QFile& archive, const QString& name, qint64 size,
                                 const std::function<void(qint64, QByteArray&)>& fill, int level) {
    const QByteArray nameBytes = utf16be(name);
    archive.write(be32(quint32(nameBytes.size())) + nameBytes);
    const qint64 lengthAt = archive.pos();
    archive.write(be32(0) + be32(quint32(size)));
    z_stream zs{};
    ASSERT_EQ(deflateInit(&zs, level), Z_OK);
    QByteArray in(1 << 20, 0), out(1 << 20, 0);
    qint64 packed = 4;
    for (qint64 done = 0;;) {
        const int n = int(std::min<qint64>(in.size(), size - done));
        in.resize(n);
        fill(done, in);
        done += n;
        zs.next_in = reinterpret_cast<Bytef*>(in.data());
        zs.avail_in = uInt(n);
        const int flush = done == size ? Z_FINISH : Z_NO_FLUSH;
        int status = Z_OK;
        do {
            zs.next_out = reinterpret_cast<Bytef*>(out.data());
            zs.avail_out = uInt(out.size());
            status = deflate(&zs, flush);
            const qint64 produced = out.size() - qint64(zs.avail_out);
            archive.write(out.constData(), produced);
            packed += produced;
        } while (zs.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
        in.resize(1 << 20);
        if (done == size)
            break;
    }
    deflateEnd(&zs);
    const qint64 end = archive.pos();
    archive.seek(lengthAt);
    archive.write(be32(quint32(packed)));
    archive.seek(end);
}

} // namespace archivefx
