// The recovery journal of an open register: every confirmed change since the last save (an
// added, edited or removed record, a whole register brought in by an import) is appended to
// "<register>.journal" beside the register and flushed to disk before the operator goes on, so
// that a crash, a kill or a power cut loses at most the change being confirmed. A save, or a
// close that discards the changes, removes the journal; opening the register again replays it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace veritan {

class RecoveryJournal
{
public:
    // A journal of the register saved to target, whose records were read from source (the
    // same file, or an exchange or older file saved to target). Nothing is written until the
    // first change.
    RecoveryJournal(const QString& target, const QString& source);
    ~RecoveryJournal();
    RecoveryJournal(const RecoveryJournal&) = delete;
    RecoveryJournal& operator=(const RecoveryJournal&) = delete;

    static QString pathFor(const QString& target);
    const QString& path() const { return m_path; }

    // Each gives an error text naming the journal when the change could not be made durable.
    QString recordAdded(QByteArrayView line);
    QString recordChanged(qsizetype index, QByteArrayView line);
    QString recordRemoved(qsizetype index);
    // The register now holds exactly lines (an import).
    QString registerReplaced(const QList<QByteArray>& lines);

    // Continues the journal already on disk (after it was replayed) instead of starting anew.
    void continueExisting() { m_continues = true; }
    // The changes are saved or discarded: the journal goes.
    void remove();

    struct Replay
    {
        QString error; // empty when the journal was applied
        qsizetype changes = 0;
    };
    // Applies the journal at path to the lines read from source. A last entry cut short by a
    // crash is left out; a journal of another source that does not replace the whole register
    // is refused.
    static Replay replay(const QString& path, const QString& source, QList<QByteArray>& lines);
    // Renames the journal at path to a name of its own beside it, so that the operator can still
    // find the changes. Returns the new name, or empty when it could not be renamed.
    static QString keepAside(const QString& path);

private:
    QString append(char kind, qsizetype index, QByteArrayView line);
    QString write(const QByteArray& entries);

    QString m_path;
    QByteArray m_source;
    int m_fd = -1;
    bool m_continues = false;
};

} // namespace veritan
