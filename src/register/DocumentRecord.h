// The record line: sixteen text fields of one issued document joined by FieldSeparator.
// Lines are kept as the raw Windows-1251 bytes of the register file.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <optional>

namespace veritan {

inline constexpr char FieldSeparator = '\x0F';
inline constexpr int FieldCount = 16;

// Field positions within a record line.
enum Field : int {
    RegNum,
    Level,
    DocType,
    Surname,
    FirstName,
    Patronymic,
    EntryYear,
    CompletionYear,
    IssueDate,
    DocSeries,
    DocNumber,
    PersonalNumber,
    Speciality,
    Specialisation,
    Qualification,
    School,
};

using RecordFields = std::array<QByteArray, FieldCount>;
using RecordFieldViews = std::array<QByteArrayView, FieldCount>;

// Splits a line into its sixteen fields; missing fields are empty. Text behind a sixteenth
// separator stays in the last field, so a line splits and joins back to itself.
RecordFields splitRecord(QByteArrayView line);
RecordFieldViews splitRecordViews(QByteArrayView line);
QByteArray joinRecord(const RecordFields& fields);

// The file name of path without its folder and without everything from its first ".".
QString fileBaseName(const QString& path);

// The personal number is "not given" when it is empty, "-" or a single blank.
bool isPersonalNumberNotGiven(QByteArrayView pasp);
inline constexpr char PersonalNumberNotSet[] = "-";
QString personalNumberNotGivenText(); // "Не установлен"

// A decimal integer of the whole text (an optional sign, digits only), as the stored index and
// id fields hold them.
std::optional<int> parseInt(QByteArrayView text);
std::optional<int> parseInt(QStringView text);
// The integer value of a text, 0 when it is no integer.
inline int intOrZero(QByteArrayView text)
{
    return parseInt(text).value_or(0);
}

} // namespace veritan
