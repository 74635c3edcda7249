// The index of documents by type, series and number: how many documents of the open register
// carry each key. Kept in step by every command that adds, changes or removes a record, and
// rebuilt whenever the list is redrawn, so the record editor's duplicate test never walks the
// register. Keys are held as 64-bit hashes in one open-addressing table: a million documents
// cost a few tens of megabytes and no allocation per document.
#pragma once

#include "register/DocumentRecord.h"
#include "core/HashCounts.h"
#include "core/PartsByHash.h"

#include <QByteArray>
#include <QList>

#include <array>
#include <span>
#include <vector>

namespace veritan {

class DocKeyIndex
{
public:
    // The key of a document: its DocType, series and number fields, exactly as stored.
    static QByteArray keyOf(QByteArrayView docType, QByteArrayView ser, QByteArrayView num);
    static QByteArray keyOfRecord(QByteArrayView line);
    // The hash of a key, and of the key of a split record without building the key.
    static quint64 hashOf(QByteArrayView key);
    static quint64 hashOfRecord(const RecordFieldViews& fields);
    // The hash of a record's key from its three fields, which textHash may continue with
    // further parts (the list rebuild adds the institution for its own key).
    static quint64 partialHashOfRecord(const RecordFieldViews& fields)
    {
        return partialHashOf(fields[DocType], fields[DocSeries], fields[DocNumber]);
    }
    static quint64 partialHashOf(QByteArrayView docType, QByteArrayView ser, QByteArrayView num)
    {
        return textHash(num, textHash(ser, textHash(docType, KeySeed)));
    }

    void clear();
    // Out of date: counted again from the register when next used.
    void invalidate();
    bool isValid() const { return m_valid; }
    // Counts the keys of lines when the index is out of date.
    void ensureBuilt(const QList<QByteArray>& lines);
    // Counts the given key hashes, one per document, in place of what the index held; the
    // parts of the table are counted on the worker threads.
    void rebuild(std::span<const quint64> hashes);
    // The same rebuild in parts that the caller runs itself, alongside other work on the
    // threads: beginRebuild, then rebuildPart(p, hashes, parts) for every p in
    // [0, rebuildParts()), each once, in any order and on any thread. parts holds the positions
    // of hashes grouped by their part.
    void beginRebuild() { m_valid = true; }
    static constexpr qsizetype rebuildParts() { return PartsByHash::Count; }
    void rebuildPart(qsizetype part, std::span<const quint64> hashes, const PartsByHash& parts);

    // add and remove keep a valid index in step; an out-of-date one is rebuilt when next used.
    void add(const QByteArray& key);
    void remove(const QByteArray& key);
    // How many documents carry a key with the hash of key. Different keys share a hash only
    // with a chance of about one in 10^13 for a million documents; containsExact settles it.
    int count(const QByteArray& key) const;
    // Whether a line of lines carries exactly key (looked for only when count says so).
    bool containsExact(const QByteArray& key, const QList<QByteArray>& lines) const;
    // The number of distinct keys carried by at least one document.
    qsizetype size() const;

private:
    static constexpr quint64 KeySeed = 0x2f3c1d5a9b8e7064ULL;
    // The table is cut by the top bits of the hash into parts that are counted independently.
    static size_t partOf(quint64 hash) { return size_t(PartsByHash::partOf(hash)); }
    std::array<HashCounts, size_t(PartsByHash::Count)> m_parts;
    bool m_valid = true;
};

} // namespace veritan
