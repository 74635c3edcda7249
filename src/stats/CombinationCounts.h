// The records of a register counted by each combination of document type, institution, year of
// completion and speciality, the four groupings of the statistics report. Combinations come in
// the order of their first record, so a report grouped from them in that order gives every
// group the place of its first record.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <vector>

namespace veritan {

class Classifiers;
class Progress;

struct RecordCombination
{
    qsizetype type = 0; // index into CombinationCounts::types
    // The stored texts, pointing into the records counted.
    QByteArrayView school;
    QByteArrayView year;
    QByteArrayView speciality;
    qsizetype count = 0;
};

struct CombinationCounts
{
    // Type keys: the classifier name of a valid position (Windows-1251), else the stored text.
    QList<QByteArray> types;
    std::vector<RecordCombination> combinations;
};

// Counts records on every core, in chunks; the result is the same whatever the number of
// threads and the size of the chunks. The views of the result point into records, which must
// outlive it. progress moves with the records counted.
CombinationCounts countCombinations(const QList<QByteArray>& records,
                                    const Classifiers& classifiers, Progress& progress);

} // namespace veritan
