/*
 * Converts between the values of the record editor and a stored register line. One direction
 * encodes each value to Windows-1251 and joins the fields; the other splits the line, checks type
 * and level first and then decodes the rest. Both translate a personal number that is not given
 * between its stored mark and the text the editor shows.
 */
#include "records/EditorRecordLine.h"

#include "reference/Classifiers.h"
#include "io/Cp1251.h"
#include "io/DateText.h"
#include "register/DocumentRecord.h"

namespace veritan {

QByteArray recordLineFromEditor(const EditorFields& e, QByteArrayView school)
{
    // An emptied box means the same as the text for a number not given; both are stored as the
    // mark.
    const bool noPasp = e.personalNumber.isEmpty() || e.personalNumber == personalNumberNotGivenText();
    RecordFields f;
    f[RegNum] = cp1251::encode(e.regNum);
    // List positions are written as plain numbers, so a list with nothing selected is stored as
    // "-1".
    f[Level] = QByteArray::number(e.levelIndex);
    f[DocType] = QByteArray::number(e.docTypeIndex);
    f[Surname] = cp1251::encode(e.surname);
    f[FirstName] = cp1251::encode(e.firstName);
    f[Patronymic] = cp1251::encode(e.patronymic);
    f[EntryYear] = cp1251::encode(e.entryYear);
    f[CompletionYear] = cp1251::encode(e.completionYear);
    f[IssueDate] = formatDateText(e.issueDate).toLatin1();
    f[DocSeries] = cp1251::encode(e.series);
    f[DocNumber] = cp1251::encode(e.number);
    f[PersonalNumber] = noPasp ? QByteArray(PersonalNumberNotSet) : cp1251::encode(e.personalNumber);
    f[Speciality] = cp1251::encode(e.speciality);
    f[Specialisation] = cp1251::encode(e.specialisation);
    f[Qualification] = cp1251::encode(e.qualification);
    // Taken from the caller's bytes; e.school is not looked at, so it cannot alter the stored
    // institution.
    f[School] = school.toByteArray();
    return joinRecord(f);
}

namespace {

QString badFieldMessage(qsizetype recordNumber, const QString& field, QByteArrayView value,
                        const QString& expected)
{
    return QStringLiteral("Запись № ") + QString::number(recordNumber) +
           QStringLiteral(" не может быть исправлена: поле \"") + field +
           QStringLiteral("\" содержит \"") + cp1251::decode(value) + QStringLiteral("\", а не ") +
           expected + u'.';
}

} // namespace

EditorFieldsRead editorFieldsFromRecord(QByteArrayView line, qsizetype recordNumber,
                                        const Classifiers& classifiers)
{
    const RecordFieldViews v = splitRecordViews(line);
    EditorFieldsRead read;
    // Type and level are checked before any value is filled in. On an error the fields keep their
    // defaults, and when both are bad only the type is reported.
    const auto type = parseInt(v[DocType]);
    if (!type) {
        read.error = badFieldMessage(recordNumber, QStringLiteral("Тип документа"), v[DocType],
                                     QStringLiteral("номер типа документа из классификатора"));
        return read;
    }
    const auto level = parseInt(v[Level]);
    if (!level) {
        read.error = badFieldMessage(recordNumber, QStringLiteral("Уровень образования"), v[Level],
                                     QStringLiteral("номер уровня образования из классификатора"));
        return read;
    }
    EditorFields& e = read.fields;
    // Kept even when the classifier lacks the type: a stored 99 without a name gives storedDocType
    // 99 but docTypeIndex -1, so the edit key still has the stored number.
    read.storedDocType = *type;
    e.docTypeIndex = classifiers.docTypeName(*type) ? *type : -1;
    e.levelIndex = classifiers.levelName(*level) ? *level : -1;
    e.regNum = cp1251::decode(v[RegNum]);
    e.surname = cp1251::decode(v[Surname]);
    e.firstName = cp1251::decode(v[FirstName]);
    e.patronymic = cp1251::decode(v[Patronymic]);
    e.entryYear = cp1251::decode(v[EntryYear]);
    e.completionYear = cp1251::decode(v[CompletionYear]);
    // No date, or none that is one, leaves the date box empty for the operator to fill in.
    e.issueDate = parseDateText(v[IssueDate]);
    e.series = cp1251::decode(v[DocSeries]);
    e.number = cp1251::decode(v[DocNumber]);
    e.personalNumber = isPersonalNumberNotGiven(v[PersonalNumber]) ? personalNumberNotGivenText() : cp1251::decode(v[PersonalNumber]);
    e.speciality = cp1251::decode(v[Speciality]);
    e.specialisation = cp1251::decode(v[Specialisation]);
    e.qualification = cp1251::decode(v[Qualification]);
    // Text that is no number gives -1 here and no error, unlike type and level.
    e.school = parseInt(v[School]).value_or(-1); // only names the institution shown
    return read;
}

} // namespace veritan
