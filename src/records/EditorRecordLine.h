// Between a record line and the values of the record editor: the line the add and edit
// commands store from a confirmed editor, and the editor values of a stored line.
#pragma once

#include "records/EditorFields.h"

#include <QByteArray>
#include <QString>

namespace veritan {

class Classifiers;

// The sixteen fields in Windows-1251; an unset personal number is stored as "-", the date of
// issue as dd.MM.yyyy. School is given by the command: the current institution for a new
// record, the stored field unchanged for an edited one.
QByteArray recordLineFromEditor(const EditorFields& fields, QByteArrayView school);

struct EditorFieldsRead
{
    EditorFields fields;
    int storedDocType = -1; // the stored type as a number, the edit key's type
    QString error;          // names the field that cannot be shown; empty when read
    bool ok() const { return error.isEmpty(); }
};

// The editor values of a stored line. A type or level that is a number but no position of its
// classifier (the imports store -1 for a name they did not know) leaves its list with nothing
// selected, so that the operator chooses one; a date of issue that is missing or no date
// leaves the date empty, and years are shown as stored, for the editor to refuse until they
// are put right. A type or level that is no number is refused with a message naming the field
// and the record by recordNumber, the number the list shows for it.
EditorFieldsRead editorFieldsFromRecord(QByteArrayView line, qsizetype recordNumber,
                                        const Classifiers& classifiers);

} // namespace veritan
