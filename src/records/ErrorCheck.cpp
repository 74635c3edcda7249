#include "records/ErrorCheck.h"

#include "app/Progress.h"
#include "records/CleanField.h"
#include "register/DocumentRecord.h"

namespace veritan {

QByteArray cleanRecordLine(const QByteArray& line)
{
    const RecordFieldViews views = splitRecordViews(line);
    RecordFields cleaned;
    bool changed = false;
    for (int i = 0; i < FieldCount; ++i) {
        if (i >= F && i <= Kw) {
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
