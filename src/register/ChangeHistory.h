// The changes made to the open register, in order, so that each can be taken back and made
// again: one record added, changed or removed, or the whole register replaced by an import. A
// change holds only what the register does not hold at the moment: the version of the record
// (or of all records) on the other side of it, so a million records cost nothing to keep.
// The history lives as long as the register is open; a save marks the place where the register
// equals its file, so that stepping away from it makes the register modified again.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

namespace veritan {

struct RegisterChange
{
    enum class Kind { Added, Changed, Removed, Imported };

    Kind kind = Kind::Added;
    qsizetype index = 0; // the record's place in the register (Added, Changed, Removed)
    // The record as the register does not hold it now: for Changed the other version, for
    // Removed while it is made the removed line, for Added while it is taken back the added one.
    // Lines read from the register file may point into its bytes, which live as long as the
    // register is open, as the history does.
    QByteArray line;
    // Imported: the register's lines on the other side of the import. An import into the open
    // register records {Imported, 0, {}, the lines before it} once its lines are in place; the
    // import of an older file, which opens a register of its own, records no lines before it.
    QList<QByteArray> records;
};

class ChangeHistory
{
public:
    // A change just made. The changes taken back before it can no longer be made again.
    void record(RegisterChange change);

    bool canUndo() const { return m_done > 0; }
    bool canRedo() const { return m_done < qsizetype(m_changes.size()); }
    // The change the next undo takes back, the one the next redo makes again; null when none.
    const RegisterChange* toUndo() const;
    const RegisterChange* toRedo() const;
    // Steps back over the last change made, or forward over the first one taken back, and
    // gives it to be applied to the register (and updated to the new other side).
    RegisterChange& stepBack();
    RegisterChange& stepForward();

    // The register now equals its file: it was opened or saved here.
    void markSaved() { m_saved = m_done; }
    // The register differs from its file by changes from before the history (changes restored
    // from the recovery journal): no step of the history makes them equal.
    void markSavedUnreachable() { m_saved = -1; }
    bool atSaved() const { return m_saved == m_done; }

    void clear();

    // How the commands name a change: "удаление записи № 12", "импорт".
    static QString describe(const RegisterChange& change);

private:
    std::vector<RegisterChange> m_changes;
    qsizetype m_done = 0;  // the changes before this place are made, the rest taken back
    qsizetype m_saved = 0; // the place where the register equals its file, or -1
};

} // namespace veritan
