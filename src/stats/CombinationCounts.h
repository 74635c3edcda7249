// The records of a register counted by each combination of document type, institution, year of
// completion and speciality, the four groupings of the statistics report. Combinations come in
// the order of their first record, so a report grouped from them in that order gives every
// group the place of its first record.
#pragma once

#include "register/DocumentRecord.h"
#include "register/RecordWalker.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <memory>
#include <mutex>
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
    // Type keys: the classifier name of a valid position (Windows-1251), else the stored text
    // behind a field separator (missingTypeKey), so that the two never meet.
    QList<QByteArray> types;
    std::vector<RecordCombination> combinations;
};

// The type key of a type field that is no position of the classifier.
inline QByteArray missingTypeKey(QByteArrayView stored)
{
    return QByteArray(1, FieldSeparator) + stored;
}
inline bool isMissingTypeKey(QByteArrayView key)
{
    return key.startsWith(FieldSeparator);
}

// Counts records on every core, in chunks; the result is the same whatever the number of
// threads and the size of the chunks. The views of the result point into records, which must
// outlive it. progress moves with the records counted.
CombinationCounts countCombinations(const QList<QByteArray>& records,
                                    const Classifiers& classifiers, Progress& progress);

// The same count made along a walk over the records that runs anyway (the rebuild after an
// open). Each thread that takes part counts the records it is handed into tables of its own,
// whatever pieces they come in, and result() merges the threads' tables once the walk has
// ended; a combination's place is that of its first record, the smallest index counted under
// it. A record costs one look into a small table: its type is the number of its type key, its
// other three texts numbers in the order each first comes in, all of the thread, and a
// combination is the four numbers packed in one word with its count. The short texts (a type's
// position, an institution's id, a year) are found by their bytes read as one word, a longer one by
// its length and its first and last bytes, and every text is compared with the one text of its
// number only; a text not met lately is found by its hash. The texts come from the numbers once the
// threads' tables are merged, with no record looked at again.
class CombinationCounter : public RecordWalker
{
public:
    explicit CombinationCounter(const Classifiers& classifiers);
    ~CombinationCounter() override;
    CombinationCounter(const CombinationCounter&) = delete;
    CombinationCounter& operator=(const CombinationCounter&) = delete;

    void begin(qsizetype records, qsizetype pieces) override;
    void record(qsizetype piece, qsizetype index, const RecordCuts& fields) override;
    void endPiece(qsizetype piece) override;

    // The counts of every record walked; their texts point into the records as the walk left
    // them, which must outlive the result. Empty before a walk.
    CombinationCounts result();

private:
    struct Counts;
    Counts& countsOfThisThread();

    const Classifiers& m_classifiers;
    std::vector<std::unique_ptr<Counts>> m_counts; // one for each thread that took part
    std::mutex m_mutex;                            // guards m_counts while the walk runs
    quint64 m_walk = 0;
};

} // namespace veritan
