#include "records/ErrorCheck.h"

#include "app/Progress.h"
#include "records/CleanField.h"
#include "register/Cp1251.h"
#include "register/DocumentRecord.h"

namespace veritan {
namespace {

// Whether the clean-up would leave the field as it is. Most fields of a register that was saved
// before are clean, and telling so without building a new text keeps the save fast.
bool isClean(QByteArrayView value, bool capitalise)
{
    if (value.isEmpty() || value == "-")
        return true;
    const qsizetype n = value.size();
    if (value[0] == ' ' || value[n - 1] == ' ')
        return false;
    char previous = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = value[i];
        switch (c) {
        case '/':
        case '"':
        case '!':
        case ':':
            return false;
        case ',':
        case '.':
        case ' ':
            if (previous == ' ')
                return false;
            break;
        default:
            break;
        }
        if (capitalise) {
            const uchar u = uchar(c);
            const uchar expected =
                i == 0 ? cp1251::toUpper(cp1251::toLower(u)) : cp1251::toLower(u);
            if (u != expected)
                return false;
        }
        previous = c;
    }
    return true;
}

} // namespace

QByteArray cleanRecordLine(const QByteArray& line)
{
    const RecordFieldViews views = splitRecordViews(line);
    bool allClean = true;
    for (int i = F; i <= Kw && allClean; ++i)
        allClean = isClean(views[i], i >= Spec);
    if (allClean)
        return line;
    RecordFields cleaned;
    bool changed = false;
    for (int i = 0; i < FieldCount; ++i) {
        if (i >= F && i <= Kw && !isClean(views[i], i >= Spec)) {
            cleaned[i] = CleanField(views[i], i >= Spec);
            changed = changed || cleaned[i] != views[i];
        } else {
            cleaned[i] = views[i].toByteArray();
        }
    }
    return changed ? JoinRecord(cleaned) : line;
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
