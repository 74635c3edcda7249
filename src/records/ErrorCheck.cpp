#include "records/ErrorCheck.h"

#include "core/Progress.h"
#include "io/CleanField.h"
#include "io/Cp1251.h"
#include "register/DocumentRecord.h"

#include <array>

namespace veritan {
namespace {

// Whether the clean-up would leave the field as it is. Most fields of a register that was saved
// before are clean, and telling so without building a new text keeps the save fast.
bool isClean(QByteArrayView value, bool capitalise, const uchar* lower, const uchar* upper)
{
    if (value.isEmpty() || value == "-")
        return true;
    static const auto kind = [] {
        // 1: a sign the clean-up removes; 2: a blank, comma or full stop, which may not follow a
        // blank.
        std::array<uchar, 256> k{};
        for (const char c : {'/', '"', '!', ':'})
            k[uchar(c)] = 1;
        for (const char c : {' ', ',', '.'})
            k[uchar(c)] = 2;
        return k;
    }();
    const auto* u = reinterpret_cast<const uchar*>(value.data());
    const qsizetype n = value.size();
    if (u[0] == ' ' || u[n - 1] == ' ')
        return false;
    for (qsizetype i = 1; i < n; ++i) {
        const uchar k = kind[u[i]];
        if (k == 1 || (k == 2 && u[i - 1] == ' '))
            return false;
    }
    if (kind[u[0]] == 1)
        return false;
    if (capitalise) {
        if (u[0] != upper[lower[u[0]]])
            return false;
        for (qsizetype i = 1; i < n; ++i)
            if (lower[u[i]] != u[i])
                return false;
    }
    return true;
}

} // namespace

QByteArray cleanRecordLine(const QByteArray& line)
{
    return cleanRecordLine(line, splitRecordViews(line));
}

QByteArray cleanRecordLine(const QByteArray& line, const RecordFieldViews& views)
{
    const uchar* lower = cp1251::lowerTable();
    const uchar* upper = cp1251::upperTable();
    // A line of fewer than sixteen fields is written with all of them, the missing ones empty.
    // The split leaves a missing field without data; a present one, even empty, points into
    // the line.
    bool allClean = views[FieldCount - 1].data() != nullptr;
    for (int i = Surname; i <= Qualification && allClean; ++i)
        allClean = isClean(views[i], i >= Speciality, lower, upper);
    if (allClean)
        return line;
    RecordFields cleaned;
    for (int i = 0; i < FieldCount; ++i) {
        if (i >= Surname && i <= Qualification && !isClean(views[i], i >= Speciality, lower, upper))
            cleaned[i] = CleanField(views[i], i >= Speciality);
        else
            cleaned[i] = views[i].toByteArray();
    }
    QByteArray joined = joinRecord(cleaned);
    return joined == line ? line : joined;
}

qsizetype cleanAllRecords(QList<QByteArray>& lines, Progress& progress)
{
    ProgressSteps steps(progress, lines.size());
    qsizetype changed = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray cleaned = cleanRecordLine(lines.at(i));
        if (cleaned.constData() != lines.at(i).constData()) {
            lines[i] = std::move(cleaned);
            ++changed;
        }
        steps.at(i);
    }
    return changed;
}

} // namespace veritan
