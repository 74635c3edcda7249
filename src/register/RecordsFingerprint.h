// What a register held when it was read or saved: the number of its record lines, their bytes
// and a 64-bit hash of them in order. The recovery journal names the fingerprint of the lines
// its changes apply to, so that it is never replayed by record number onto other lines.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

namespace veritan {

// A fast non-cryptographic 64-bit hash of bytes; the same on every machine.
quint64 hash64(QByteArrayView bytes, quint64 seed = 0);

struct RecordsFingerprint
{
    qsizetype records = 0;
    qint64 bytes = 0; // the record lines' bytes, without their line ends
    quint64 hash = 0;

    // The lines are hashed in pieces of a fixed number of lines on the worker threads, and the
    // pieces' hashes combined in order: the same fingerprint with any number of threads.
    static RecordsFingerprint of(const QList<QByteArray>& lines);

    // "RECORDS BYTES HASH", the hash in 16 hexadecimal digits.
    QByteArray text() const;
    static std::optional<RecordsFingerprint> fromText(QByteArrayView text);

    friend bool operator==(const RecordsFingerprint&, const RecordsFingerprint&) = default;
};

} // namespace veritan
