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

// The positions of the first wanted field separators of line, into at, which must have room
// for wanted + 63 of them; gives how many there are (at most wanted). Found 64 bytes at a time.
int separatorPositions(QByteArrayView line, int wanted, qsizetype* at);

// The same split as positions: the line is scanned once, and a field's view is made only when
// asked for, so a loop that looks at a few fields of each record pays for no others. Valid as
// long as the line's bytes are.
class RecordCuts
{
public:
    explicit RecordCuts(QByteArrayView line);

    // Field k as splitRecordViews gives it: a missing field has no data.
    QByteArrayView field(int k) const
    {
        if (k > m_count)
            return {};
        const qsizetype begin = k == 0 ? 0 : m_ends[k - 1] + 1;
        const qsizetype end = k < m_count ? m_ends[k] : m_size;
        return QByteArrayView(m_data + begin, end - begin);
    }
    QByteArrayView operator[](int k) const { return field(k); }
    RecordFieldViews views() const;
    // The whole line the fields lie in.
    QByteArrayView line() const { return QByteArrayView(m_data, m_size); }

private:
    const char* m_data;
    qsizetype m_size;
    int m_count; // the cuts that count, at most FieldCount - 1
    // Where each field but the last present one ends; room for a block's cuts beyond.
    qsizetype m_ends[FieldCount - 1 + 64];
};
QByteArray joinRecord(const RecordFields& fields);

// The file name of path without its folder and without everything from its first ".".
QString fileBaseName(const QString& path);

// The personal number is "not given" when it is empty, "-" or a single blank.
bool isPersonalNumberNotGiven(QByteArrayView personalNumber);
inline constexpr char PersonalNumberNotSet[] = "-";
QString personalNumberNotGivenText(); // "Не установлен"

// A decimal integer of the whole text (an optional sign, digits only), as the stored index and
// id fields hold them.
std::optional<int> parseIntFully(QByteArrayView text);
// The same as a flag, with the value in value: loops over a million records read their numbers
// without an optional in memory between.
inline bool parseIntTo(QByteArrayView text, int& value)
{
    // Stored positions, ids and years are a few plain digits, read here without a call; nine
    // digits cannot overflow. Anything else (a sign, more digits, no number) is read in full.
    const qsizetype n = text.size();
    if (n > 0 && n <= 9) {
        const char* p = text.data();
        int v = 0;
        qsizetype i = 0;
        for (; i < n; ++i) {
            const unsigned digit = unsigned(uchar(p[i])) - '0';
            if (digit > 9)
                break;
            v = v * 10 + int(digit);
        }
        if (i == n) {
            value = v;
            return true;
        }
    }
    const std::optional<int> full = parseIntFully(text);
    if (full)
        value = *full;
    return full.has_value();
}
inline std::optional<int> parseInt(QByteArrayView text)
{
    int value = 0;
    return parseIntTo(text, value) ? std::optional<int>(value) : std::nullopt;
}
std::optional<int> parseInt(QStringView text);
// The integer value of a text, 0 when it is no integer.
inline int intOrZero(QByteArrayView text)
{
    int value = 0;
    return parseIntTo(text, value) ? value : 0;
}

} // namespace veritan
