#include "records/RecordConfirmation.h"

#include "reference/Classifiers.h"
#include "io/Cp1251.h"
#include "register/DocumentRecord.h"
#include "register/RegisterState.h"

namespace veritan {

QString issueDateMissingMessage()
{
    return QStringLiteral("Укажите дату выдачи документа (ДД.ММ.ГГГГ)");
}

QString yearNotNumericMessage(const QString& field)
{
    return QStringLiteral("Поле \"") + field +
           QStringLiteral("\" должно содержать год числом (или прочерк - )");
}

QString endBeforeStartMessage()
{
    return QStringLiteral("Дата окончания должна быть больше даты начала обучения ");
}

QString issueBeforeEndMessage()
{
    return QStringLiteral("Дата выдачи диплома должна быть больше даты окончания");
}

QString numberNotNumericMessage()
{
    return QStringLiteral("Номер документа должен быть числовым значением!");
}

QString numberTooShortMessage()
{
    return QStringLiteral("Номер документа слишком короткий!");
}

QString duplicateDocumentMessage()
{
    return QStringLiteral("Документ такого типа с таким номером и серией уже присутствует в "
                          "списке");
}

namespace {

RecordVerdict refuse(const QString& message, EditorFocus focus)
{
    return {false, message, focus};
}

// A year is a number, or a dash where it is not known.
bool isYearText(const QString& text)
{
    return text == u"-" || parseInt(QStringView(text)).has_value();
}

bool anyEmpty(const EditorFields& f, const Classifiers& classifiers)
{
    const QString type = classifiers.docTypeName(f.docTypeIndex).value_or(QString());
    const QString level = classifiers.levelName(f.levelIndex).value_or(QString());
    for (const QString* text : {&type, &level, &f.regNum, &f.surname, &f.firstName, &f.patronymic, &f.series, &f.number,
                                &f.entryYear, &f.completionYear, &f.personalNumber, &f.speciality, &f.specialisation, &f.qualification})
        if (text->isEmpty())
            return true;
    return false;
}

} // namespace

RecordVerdict confirmRecordFields(const EditorFields& f, const EditKey& key, RegisterState& state,
                                  const Classifiers& classifiers)
{
    if (anyEmpty(f, classifiers))
        return refuse(QString(), EditorFocus::None);
    // A stored record may lack a date of issue or hold a year that is no number; the editor
    // shows them as they are, and OK waits until the operator has put them right.
    if (!f.issueDate.isValid())
        return refuse(issueDateMissingMessage(), EditorFocus::IssueDate);
    if (!isYearText(f.entryYear))
        return refuse(yearNotNumericMessage(QStringLiteral("Год поступления")),
                      EditorFocus::YearBegin);
    if (!isYearText(f.completionYear))
        return refuse(yearNotNumericMessage(QStringLiteral("Год окончания")),
                      EditorFocus::YearEnd);

    const int start = parseInt(QStringView(f.entryYear)).value_or(0);
    const int stop = parseInt(QStringView(f.completionYear)).value_or(0);
    const QString type = classifiers.docTypeName(f.docTypeIndex).value_or(QString());
    if (start >= 1986 && stop >= 1991 && !type.contains(QStringLiteral("Дубликат"))) {
        if (start > stop)
            return refuse(endBeforeStartMessage(), EditorFocus::YearEnd);
        if (f.issueDate.year() < stop)
            return refuse(issueBeforeEndMessage(), EditorFocus::YearEnd);
    }

    const auto number = parseInt(QStringView(f.number));
    if (!number || *number == -1)
        return refuse(numberNotNumericMessage(), EditorFocus::DocNum);
    if (f.number.size() < 5)
        return refuse(numberTooShortMessage(), EditorFocus::DocNum);

    if (f.docTypeIndex == key.typeIndex && f.series == key.series &&
        f.number == key.number)
        return {true, {}, EditorFocus::None};
    if (!state.listsCreated)
        return {true, {}, EditorFocus::None};

    // Every document of the register counts, loaded or entered since. The record being edited
    // still carries its old key in the index, and that key differs from this one (the test
    // above let an unchanged key pass), so any count here is another document.
    state.keyIndex.ensureBuilt(state.records);
    const QByteArray docKey = DocKeyIndex::keyOf(QByteArray::number(f.docTypeIndex),
                                                 cp1251::encode(f.series), cp1251::encode(f.number));
    if (state.keyIndex.containsExact(docKey, state.records))
        return refuse(duplicateDocumentMessage(), EditorFocus::DocNum);
    return {true, {}, EditorFocus::None};
}

} // namespace veritan
