// The index of documents by type, series and number: how many documents of the open register
// carry each key. Kept in step by every command that adds, changes or removes a record, and
// rebuilt whenever the list is redrawn. The rebuild is lazy: a redraw only marks the index out
// of date, and the first look-up afterwards counts the keys of every record once.
#pragma once

#include "register/DocumentRecord.h"

#include <QByteArray>
#include <QHash>
#include <QList>

namespace veritan {

class DocKeyIndex
{
public:
    // The key of a document: its DocType, series and number fields, exactly as stored.
    static QByteArray keyOf(QByteArrayView docType, QByteArrayView ser, QByteArrayView num);
    static QByteArray keyOfRecord(QByteArrayView line);

    void clear()
    {
        m_counts.clear();
        m_valid = true;
    }
    void invalidate()
    {
        m_counts = {};
        m_valid = false;
    }
    bool isValid() const { return m_valid; }
    // Counts the keys of lines when the index is out of date.
    void ensureBuilt(const QList<QByteArray>& lines);

    // add and remove keep a valid index in step; an out-of-date one is rebuilt when next used.
    void add(const QByteArray& key)
    {
        if (m_valid)
            ++m_counts[key];
    }
    void remove(const QByteArray& key);
    int count(const QByteArray& key) const { return m_counts.value(key, 0); }
    qsizetype size() const { return m_counts.size(); }

private:
    QHash<QByteArray, int> m_counts;
    bool m_valid = true;
};

} // namespace veritan
