// Which lines of a register file are records: every line that is not empty and does not begin
// with "<" (the heading does, and so may notes between the records). A line passed over that
// holds a field separator is record text that was not read: a file whose record text is all of
// that kind is refused rather than opened as an empty register, which a save would then write
// over the records.
#pragma once

#include "io/LineCursor.h"
#include "register/DocumentRecord.h"

#include <QByteArrayView>
#include <QString>

namespace veritan {

inline bool isRecordLine(QByteArrayView line)
{
    return !line.isEmpty() && line.front() != '<';
}

// What the lines of a text, or of pieces of it added together, came to.
struct RecordLineTally
{
    qsizetype records = 0;
    bool skippedRecordText = false; // a line passed over holds a field separator

    void add(const RecordLineTally& other)
    {
        records += other.records;
        skippedRecordText = skippedRecordText || other.skippedRecordText;
    }
    // Record text there was, but none of it in record lines.
    bool onlySkippedRecordText() const { return records == 0 && skippedRecordText; }

    // Takes the next line of a register: a record goes to onLine, any other line is passed over.
    template <typename OnLine> void take(QByteArrayView line, OnLine&& onLine)
    {
        if (isRecordLine(line)) {
            ++records;
            onLine(line);
        } else if (!skippedRecordText && !line.isEmpty()) {
            skippedRecordText = line.contains(FieldSeparator);
        }
    }
};

// Hands every record line of text to onLine, in order. Every CR and every LF ends a line here:
// the empty line that this makes of the LF of a CR LF is no record, and passed over.
template <typename OnLine> RecordLineTally forEachRecordLine(QByteArrayView text, OnLine&& onLine)
{
    RecordLineTally tally;
    qsizetype start = 0;
    forEachLineEnd(text, [&](qsizetype end) {
        tally.take(text.sliced(start, end - start), onLine);
        start = end + 1;
    });
    // Text after the last line end is a line of its own.
    if (start < text.size())
        tally.take(text.sliced(start), onLine);
    return tally;
}

// The error of a file that holds record text only in lines beginning with "<".
QString noRecordsMessage(const QString& path);
// That error for the file at path when its tally shows only such text, else empty.
QString recordLinesError(const QString& path, const RecordLineTally& tally);

// Whether text is that of a register: it holds the register's heading line or a line with a
// field separator. Another text file (notes, a letter) holds neither, and must not be saved
// over as a register.
bool looksLikeRegister(QByteArrayView text, QByteArrayView heading);
// The refusal to save a register over the file at path, which is none.
QString notARegisterMessage(const QString& path);

} // namespace veritan
