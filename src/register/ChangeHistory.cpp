/*
 * Keeps undo and redo in one vector split by m_done: the changes before it are made, those from it
 * on are taken back. Stepping only moves m_done and hands out the change for the caller to apply
 * and update.
 */
#include "register/ChangeHistory.h"

namespace veritan {

void ChangeHistory::record(RegisterChange change)
{
    // With three changes and m_done at 2, the third is dropped and the new one takes its place; a
    // saved place of 3 becomes -1.
    m_changes.resize(size_t(m_done));
    // The saved place was among the changes just dropped: no step reaches it any more.
    if (m_saved > m_done)
        m_saved = -1;
    m_changes.push_back(std::move(change));
    ++m_done;
}

const RegisterChange* ChangeHistory::toUndo() const
{
    return canUndo() ? &m_changes[size_t(m_done - 1)] : nullptr;
}

const RegisterChange* ChangeHistory::toRedo() const
{
    return canRedo() ? &m_changes[size_t(m_done)] : nullptr;
}

RegisterChange& ChangeHistory::stepBack()
{
    Q_ASSERT(canUndo());
    // The reference holds until record or clear alters the vector.
    return m_changes[size_t(--m_done)];
}

RegisterChange& ChangeHistory::stepForward()
{
    Q_ASSERT(canRedo());
    return m_changes[size_t(m_done++)];
}

void ChangeHistory::clear()
{
    m_changes.clear();
    m_done = 0;
    m_saved = 0;
}

QString ChangeHistory::describe(const RegisterChange& change)
{
    const QString record = QStringLiteral(" записи № ") + QString::number(change.index + 1);
    switch (change.kind) {
    case RegisterChange::Kind::Added:
        return QStringLiteral("добавление") + record;
    case RegisterChange::Kind::Changed:
        return QStringLiteral("исправление") + record;
    case RegisterChange::Kind::Removed:
        return QStringLiteral("удаление") + record;
    case RegisterChange::Kind::Imported:
        return QStringLiteral("импорт");
    }
    return {};
}

} // namespace veritan
