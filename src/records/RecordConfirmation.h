// The rules a record must pass before the editor closes with OK, in their fixed order: all
// fields filled, a date of issue given, years that are numbers or dashes, the year and date rules, a numeric and long enough document number, and no
// other document of the register with the same type, series and number.
#pragma once

#include "records/EditKey.h"
#include "records/EditorFields.h"

#include <QString>

namespace veritan {

class Classifiers;
struct RegisterState;

enum class EditorFocus { None, YearBegin, YearEnd, IssueDate, DocNum };

struct RecordVerdict
{
    bool accepted = false;
    QString message;                       // empty when refused without a word
    EditorFocus focus = EditorFocus::None; // where the operator corrects the refused value
};

// Builds the document key index of state when it is out of date.
RecordVerdict confirmRecordFields(const EditorFields& fields, const EditKey& key,
                                  RegisterState& state, const Classifiers& classifiers);

QString issueDateMissingMessage();
// field: the caption of the year box, "Год поступления" or "Год окончания".
QString yearNotNumericMessage(const QString& field);
QString endBeforeStartMessage();
QString issueBeforeEndMessage();
QString numberNotNumericMessage();
QString numberTooShortMessage();
QString duplicateDocumentMessage();

} // namespace veritan
