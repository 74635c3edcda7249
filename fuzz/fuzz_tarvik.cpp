// The older ".tarvik" register: its sections and records, read as the merge and as the import
// read them.
#include "FuzzSupport.h"

#include "merge/TarvikFile.h"

using namespace veritan;

// Reads one file twice, first collecting the records with empty lines kept, then handing them to a
// callback with empty lines skipped, and requires both readings to agree. No input may be refused.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::writeInput(data, size, QStringLiteral("input.tarvik"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    TarvikFile merged;
    const QString error = merged.read(path, TarvikFile::EmptyRecordLines::AreRecords);
    fuzz::check(error.isEmpty(), "a readable file reads", error);
    fuzz::check(merged.records.size() == merged.recordLineNumbers.size(),
                "every record has its line number");
    // An upper bound for the line numbers, which count from 1. Text after the last line end counts
    // as a line even when empty, so "a\nb" and "a\n" both give 2.
    const qsizetype lineCount = fuzz::plainLines(bytes).size();
    for (qsizetype i = 0; i < merged.records.size(); ++i) {
        const QByteArray& line = merged.records[i];
        fuzz::check(!line.contains('\n'), "a record is one line");
        fuzz::check(bytes.contains(line), "a record is text of the file");
        fuzz::check(merged.recordLineNumbers[i] >= 1 && merged.recordLineNumbers[i] <= lineCount &&
                        (i == 0 || merged.recordLineNumbers[i] > merged.recordLineNumbers[i - 1]),
                    "record line numbers rise within the file");
        // The results are dropped: the split and the look-ups run only to show that they cope with
        // keys taken from arbitrary bytes, which the sections need not contain.
        const LegacyFields fields = splitLegacyRecord(line);
        merged.institutions.lookup(fields[LegacySchoolKey]);
        merged.specialities.lookup(fields[LegacySpecKey]);
        merged.specialisations.lookup(fields[LegacySpzKey]);
        merged.qualifications.lookup(fields[LegacyKwKey]);
    }

    // The import passes over empty lines and hands each record to its handler as it goes.
    TarvikFile imported;
    QList<QByteArray> handed;
    // Below every valid offset, so a first report of position 0 passes; repeated reports of the
    // same position pass too.
    qint64 lastPosition = -1;
    const QString error2 = imported.read(
        path, TarvikFile::EmptyRecordLines::Skipped,
        [&](QByteArrayView line, qsizetype) { handed.append(line.toByteArray()); },
        [&](qint64 position, qint64 fileSize) {
            fuzz::check(position >= lastPosition && position <= fileSize,
                        "the position moves forward within the file");
            lastPosition = position;
        });
    fuzz::check(error2.isEmpty(), "a readable file reads again", error2);
    fuzz::check(imported.records.isEmpty(), "records go to the handler");
    QList<QByteArray> nonEmpty;
    // The first reading kept empty lines as records, so they are dropped before comparing: "A",
    // "", "B" must match a handed list of "A", "B".
    for (const QByteArray& line : merged.records)
        if (!line.isEmpty())
            nonEmpty.append(line);
    fuzz::check(handed == nonEmpty, "both readings give the same records");
    fuzz::check(imported.institutions.size() == merged.institutions.size() &&
                    imported.qualifications.size() == merged.qualifications.size(),
                "both readings give the same sections");
    return 0;
}
