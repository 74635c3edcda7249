// The clean-up of every record that runs before each save.
#pragma once

#include "register/DocumentRecord.h"

#include <QByteArray>
#include <QList>

namespace veritan {

class Progress;

// Cleans fields Surname to Qualification of one record line (capitalising the speciality,
// specialisation and qualification) and joins all sixteen fields again, a missing one empty. Returns the line itself, shared, when nothing changes.
QByteArray cleanRecordLine(const QByteArray& line);
// The same with the line already split: views must be splitRecordViews(line), cuts
// RecordCuts(line).
QByteArray cleanRecordLine(const QByteArray& line, const RecordFieldViews& views);
QByteArray cleanRecordLine(const QByteArray& line, const RecordCuts& cuts);
// Whether cleanRecordLine leaves the line as it is, told in one scan of its bytes.
bool isCleanRecordLine(const RecordCuts& cuts);

// Cleans every line in place, moving the bar from 0 before each line. Returns how many changed.
qsizetype cleanAllRecords(QList<QByteArray>& lines, Progress& progress);

} // namespace veritan
