// The statistics report of the open register: documents counted by type, institution, year of
// completion and speciality, written as a text file for the data bank and shown for reading.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QString>

namespace veritan {

class Classifiers;
struct CombinationCounts;
class Operator;
class Progress;
struct RegisterState;

// "Сводная информация по " + file name of the register (with its extension) + ".txt".
QString statisticReportFileName(const QString& registerPath);

// The whole report, Windows-1251, CR LF. madeAt is printed in the footer; progress moves
// with the records counted. The records are counted on every core in chunks; the report is the
// same whatever the number of threads and the size of the chunks. counted: the records of state
// counted already (a CombinationCounter that went along their rebuild), else they are counted
// here.
QByteArray statisticReportContent(const RegisterState& state, const Classifiers& classifiers,
                                  const QDateTime& madeAt, Progress& progress,
                                  const CombinationCounts* counted = nullptr);

struct StatisticReportResult
{
    QString path;  // the report written
    QString error; // empty when it was written; an earlier report of that name is then kept
};

// Writes the report of the open register into folder.
StatisticReportResult writeStatisticReport(const RegisterState& state,
                                           const Classifiers& classifiers, Progress& progress,
                                           const QDateTime& madeAt = QDateTime::currentDateTime(),
                                           const QString& folder = QDir::currentPath(),
                                           const CombinationCounts* counted = nullptr);

// The command "Статистика": collects, writes the report in the current working folder and
// brings it before the operator without waiting. A report that cannot be written is
// told to the operator and not opened. Returns the path of the report, empty on failure.
QString showStatisticReport(const RegisterState& state, const Classifiers& classifiers,
                            Operator& op, Progress& progress);

} // namespace veritan
