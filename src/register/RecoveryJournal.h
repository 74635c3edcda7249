// The recovery journal of an open register: every confirmed change since the last save (an
// added, edited or removed record, a whole register brought in by an import) is appended to
// "<register>.journal" beside the register and flushed to disk before the operator goes on, so
// that a crash, a kill or a power cut loses at most the change being confirmed. A save, or a
// close that discards the changes, removes the journal; opening the register again replays it,
// but only onto the very lines its changes were made to: the journal names their fingerprint.
#pragma once

#include "register/RecordsFingerprint.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

#include <sys/types.h>

namespace veritan {

class RecoveryJournal
{
public:
    // A journal of the register saved to target, whose records were read from source (the
    // same file, or an exchange or older file saved to target) and were then the lines of
    // base. Nothing is written until the first change.
    RecoveryJournal(const QString& target, const QString& source, const RecordsFingerprint& base);
    ~RecoveryJournal();
    RecoveryJournal(const RecoveryJournal&) = delete;
    RecoveryJournal& operator=(const RecoveryJournal&) = delete;

    // Beside the file the register's name stands for (for a link, the file it points to), so
    // that the register opened by another of its names finds its journal.
    static QString pathFor(const QString& target);
    const QString& path() const { return m_path; }

    // Each gives an error text naming the journal when the change could not be made durable.
    // A change that fails leaves the journal as it was before it, whole, so that the changes
    // after it can still be replayed.
    QString recordAdded(QByteArrayView line);
    QString recordChanged(qsizetype index, QByteArrayView line);
    QString recordRemoved(qsizetype index);
    // line is record index again, the records from index on one place further (a removal
    // taken back).
    QString recordInserted(qsizetype index, QByteArrayView line);
    // The register now holds exactly lines (an import).
    QString registerReplaced(const QList<QByteArray>& lines);

    // Continues the journal already on disk after it was replayed, from the end of what the
    // replay applied (appliedBytes): whatever follows is cut off now. Gives an error text when
    // it could not be.
    QString continueExisting(qint64 appliedBytes);
    // The changes are saved or discarded: the journal goes.
    void remove();
    // After a save: the changes from now on apply to base, the lines saved from source.
    void rebase(const QString& source, const RecordsFingerprint& base);

    // Writes bytes at the journal's end as ::write does. Tests put in one that fails part way.
    using Writer = std::function<ssize_t(int fd, const char* data, size_t size)>;
    void setWriter(Writer writer) { m_writer = std::move(writer); }

    // Why the journal at path cannot be replayed onto the lines of base (it is no journal, it
    // was written without a fingerprint by an earlier version, or for other lines), naming the
    // journal; empty when it can be. Only its beginning is read.
    static QString refusal(const QString& path, const RecordsFingerprint& base);

    struct Replay
    {
        QString error;             // empty when the journal was applied, whole or in part
        qsizetype changes = 0;     // changes applied
        qsizetype notApplied = 0;  // entries from the first damaged one on
        qsizetype damagedLine = 0; // the journal's line of the first damaged entry, from 1
        qint64 appliedBytes = 0;   // the length of the journal up to the last change applied
    };
    // Applies the journal at path to lines, the lines of base. A last entry cut short by a
    // crash is left out. Every whole change up to the first damaged entry is applied, and what
    // follows it is counted. A journal of other lines is refused, unless it begins by replacing
    // the whole register.
    static Replay replay(const QString& path, const RecordsFingerprint& base,
                         QList<QByteArray>& lines);
    // Renames the journal at path to a name of its own beside it, so that the operator can still
    // find the changes. Returns the new name, or empty when it could not be renamed.
    static QString keepAside(const QString& path);
    // Copies it to such a name; returns the name, or empty when it could not be copied.
    static QString keepCopy(const QString& path);

private:
    QString write(const QByteArray& entries);
    QString failed(const QString& reason);

    QString m_path;
    QByteArray m_source;
    RecordsFingerprint m_base;
    int m_fd = -1;
    bool m_continues = false;
    qint64 m_length = 0;    // the bytes of whole entries in the file
    bool m_cutBack = false; // bytes past m_length are still to be cut off
    Writer m_writer;
};

} // namespace veritan
