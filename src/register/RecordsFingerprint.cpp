/*
 * Hashes bytes to 64 bits and condenses a list of record lines into a count, a byte total and one
 * hash. The list is cut into pieces, each task fills only its own slots of two shared arrays, and
 * the results are combined after the parallel run. The text form is parsed back strictly, so a
 * malformed one gives no fingerprint.
 */
#include "register/RecordsFingerprint.h"

#include "core/Parallel.h"

#include <QtEndian>

#include <cstring>
#include <vector>

namespace veritan {
namespace {

constexpr quint64 K0 = 0xa0761d6478bd642full;
constexpr quint64 K1 = 0xe7037ed1a0b428dbull;
constexpr quint64 K2 = 0x8ebc6af09c88c6e3ull;
constexpr quint64 K3 = 0x589965cc75374cc3ull;

// The 128-bit product folded to 64 bits: every input bit reaches every output bit.
inline quint64 mix(quint64 a, quint64 b)
{
    const unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
    return quint64(r) ^ quint64(r >> 64);
}

inline quint64 read8(const char* p)
{
    return qFromLittleEndian<quint64>(p);
}

inline quint64 read4(const char* p)
{
    return qFromLittleEndian<quint32>(p);
}

// Lines per piece: fixed, so that the pieces do not depend on the thread count.
constexpr qsizetype PieceLines = 8192;

} // namespace

quint64 hash64(QByteArrayView bytes, quint64 seed)
{
    const char* p = bytes.data();
    qsizetype n = bytes.size();
    quint64 h = seed ^ mix(quint64(n) ^ K0, K1);
    // Stops with 1 to 16 bytes left, unless the input was empty, so the tail below covers what
    // remains.
    while (n > 16) {
        h = mix(read8(p) ^ K1, read8(p + 8) ^ h);
        p += 16;
        n -= 16;
    }
    quint64 a = 0, b = 0;
    if (n > 8) {
        // The two reads may overlap but stay inside the input: with 9 bytes left they cover bytes
        // 0-7 and 1-8.
        a = read8(p);
        b = read8(p + n - 8);
    } else if (n >= 4) {
        a = read4(p);
        b = read4(p + n - 4);
    } else if (n > 0) {
        // First, middle and last byte cover every length here: 3 bytes give indexes 0, 1, 2, and 2
        // bytes give 0, 1, 1.
        a = (quint64(uchar(p[0])) << 16) | (quint64(uchar(p[n >> 1])) << 8) | uchar(p[n - 1]);
    }
    return mix(K1 ^ mix(a ^ K2, b ^ h), K3 ^ quint64(bytes.size()));
}

RecordsFingerprint RecordsFingerprint::of(const QList<QByteArray>& lines)
{
    // Rounds up: 8192 lines make one piece, 8193 make two, and an empty list makes none.
    const qsizetype pieces = (lines.size() + PieceLines - 1) / PieceLines;
    std::vector<quint64> hashes(size_t(pieces), 0);
    std::vector<qint64> bytes(size_t(pieces), 0);
    runParallel(pieces, [&](qsizetype p) {
        const qsizetype end = qMin(lines.size(), (p + 1) * PieceLines);
        // Starting from the piece number makes equal pieces at different positions hash
        // differently.
        quint64 h = K0 ^ quint64(p);
        qint64 size = 0;
        for (qsizetype i = p * PieceLines; i < end; ++i) {
            const QByteArray& line = lines.at(i);
            // The line's own hash carries its length, so that moving bytes from one line to
            // the next changes the fingerprint.
            h = mix(h ^ hash64(line), K2);
            size += line.size();
        }
        // Stored in a fixed byte order because the array is hashed as raw bytes below.
        hashes[size_t(p)] = qToLittleEndian(h);
        bytes[size_t(p)] = size;
    });
    RecordsFingerprint out;
    out.records = lines.size();
    for (const qint64 b : bytes)
        out.bytes += b;
    out.hash = hash64(QByteArrayView(reinterpret_cast<const char*>(hashes.data()),
                                     qsizetype(hashes.size() * sizeof(quint64))),
                      quint64(lines.size()));
    return out;
}

QByteArray RecordsFingerprint::text() const
{
    return QByteArray::number(records) + ' ' + QByteArray::number(bytes) + ' ' +
           QByteArray::number(hash, 16).rightJustified(16, '0');
}

std::optional<RecordsFingerprint> RecordsFingerprint::fromText(QByteArrayView text)
{
    const QList<QByteArray> parts = text.toByteArray().split(' ');
    // The hash is padded to 16 digits when written, so a shorter one was cut and must not pass as
    // a smaller number.
    if (parts.size() != 3 || parts.at(2).size() != 16)
        return std::nullopt;
    bool ok[3] = {};
    RecordsFingerprint out;
    out.records = parts.at(0).toLongLong(&ok[0]);
    out.bytes = parts.at(1).toLongLong(&ok[1]);
    out.hash = parts.at(2).toULongLong(&ok[2], 16);
    if (!ok[0] || !ok[1] || !ok[2] || out.records < 0 || out.bytes < 0)
        return std::nullopt;
    return out;
}

} // namespace veritan
