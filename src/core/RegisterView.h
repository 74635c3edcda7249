// What the register commands tell the window that shows the register. The main window
// implements it with the list, the title and the status bar; the command-line companion and
// tests with plain records of what was shown.
#pragma once

#include <QString>

#include <optional>

namespace veritan {

class RegisterView
{
public:
    virtual ~RegisterView() = default;
    // The register was rebuilt from records: show all its records again.
    virtual void registerRedrawn() = 0;
    // The register was closed: remove every row.
    virtual void registerClosed() = 0;
    virtual void setTitle(const QString& title) = 0;
    // Status panel 0: "Записей: N", or empty.
    virtual void setRecordCountText(const QString& text) = 0;
    // updateCommandStates: recompute the enabled commands.
    virtual void updateCommandState() = 0;

    // Single-record changes between two rebuilds (add, edit, delete). Each row of the list is
    // linked to its record by the record's index in records.
    // A line was appended at recordIndex: show its row where the sort puts it, focused row kept
    // in view.
    virtual void recordAppended(qsizetype recordIndex) {}
    // The line at recordIndex was replaced: redraw its row.
    virtual void recordChanged(qsizetype recordIndex) {}
    // The line at recordIndex was removed from records (later lines moved up by one).
    virtual void recordRemoved(qsizetype recordIndex) {}
    // A line was put in at recordIndex (later lines moved down by one): a removal taken back.
    virtual void recordInserted(qsizetype recordIndex) {}
    // The record of the focused row, if any.
    virtual std::optional<qsizetype> focusedRecord() const { return std::nullopt; }
    // The focused row as the status bar numbers it (from 1); a view without rows numbers a
    // record by its place in the register.
    virtual std::optional<qsizetype> focusedRowNumber() const { return std::nullopt; }
};

QString applicationTitle();               // "Веритан"
QString titleFor(const QString& name);    // "Веритан - \"name\""
QString recordCountText(qsizetype count); // "Записей: N"

} // namespace veritan
