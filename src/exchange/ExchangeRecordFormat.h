// The records of the exchange file as its text: each record a "diplom" element with one child
// element per field, levels, types and institutions by name, in Windows-1251 with CR LF. Chunks
// of records are formatted on any thread, each into a buffer of its own.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>

#include <cstring>
#include <memory>

namespace veritan {

class Classifiers;

// Where a chunk's text is gathered. It grows as needed and keeps its memory from one chunk to
// the next, so that its pages are not faulted in afresh for every chunk.
class ExchangeBuffer
{
public:
    void put(const char* p, qsizetype n)
    {
        ensure(n);
        std::memcpy(m_data.get() + m_used, p, size_t(n));
        m_used += n;
    }
    void put(QByteArrayView bytes) { put(bytes.data(), bytes.size()); }
    template <qsizetype N> void put(const char (&literal)[N]) { put(literal, N - 1); }

    // Room for extra more bytes.
    void ensure(qsizetype extra)
    {
        if (extra > m_capacity - m_used)
            grow(m_used + extra);
    }
    // The end of the text, for writing into the room ensured, and moving it on.
    char* end() { return m_data.get() + m_used; }
    void setEnd(char* end) { m_used = end - m_data.get(); }
    qsizetype mark() const { return m_used; }
    // Drops what was gathered since mark.
    void rewind(qsizetype mark) { m_used = mark; }
    void clear() { m_used = 0; }
    const char* data() const { return m_data.get(); }
    qsizetype size() const { return m_used; }

private:
    void grow(qsizetype needed);

    std::unique_ptr<char[]> m_data;
    qsizetype m_capacity = 0;
    qsizetype m_used = 0;
};

// A record that XML cannot carry: its index, the field and the byte; inName when the byte is
// in the classifier's name written for the field rather than in the field itself.
struct RecordFault
{
    qsizetype record = -1;
    int field = 0;
    int byte = 0;
    bool inName = false;
};

// A name written for many records: escaped once, and kept with room behind it, so that it is
// copied sixteen bytes at a time. forbidden: the first byte of it XML cannot carry, or -1.
struct ExchangeName
{
    QByteArray padded;
    qsizetype size = 0;
    int forbidden = -1;
};

class ExchangeRecordFormat
{
public:
    explicit ExchangeRecordFormat(const Classifiers& classifiers);

    // Formats lines [begin, end) into out; stops at a record XML cannot carry, with nothing of
    // it left in out. Only reads what it holds, so one format serves every thread.
    RecordFault records(ExchangeBuffer& out, const QList<QByteArray>& lines, qsizetype begin,
                        qsizetype end) const;

private:
    const ExchangeName* level(QByteArrayView stored) const;
    const ExchangeName* docType(QByteArrayView stored) const;
    const ExchangeName& school(int id) const;

    QList<ExchangeName> m_levels;
    QList<ExchangeName> m_types;
    QHash<int, ExchangeName> m_schools;
    ExchangeName m_notInClassifier;
    ExchangeName m_paspNotGiven;
    // The most a record adds to its buffer beyond six times its line: tags and names.
    qsizetype m_recordRoom = 0;
};

// Text escaped for an exchange file's element (quotes stay; a byte XML cannot carry is copied
// as it is): for the names the export writes.
QByteArray escapedExchangeText(QByteArrayView text);

} // namespace veritan
