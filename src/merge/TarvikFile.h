// The older register file ".tarvik": up to four small classifier sections (institutions,
// specialities, specializations, qualifications), each a header line and "key<0x0F>text"
// entries, then the document records after "~DIP~". Both the merge and the legacy import read
// it here.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <memory>

namespace veritan {

class FileSnapshot;

inline constexpr int LegacyFieldCount = 14;

// Field positions within a record line of the older format.
enum LegacyField : int {
    LegacyRegNum,
    LegacyTypeName,
    LegacyF,
    LegacyI,
    LegacyO,
    LegacyStart,
    LegacyStop,
    LegacyCreate,
    LegacySer,
    LegacyNum,
    LegacySchoolKey,
    LegacySpecKey,
    LegacySpzKey,
    LegacyKwKey,
};

using LegacyFields = std::array<QByteArray, LegacyFieldCount>;
// The fields as views into the line, which must outlive them: no field is copied.
using LegacyFieldViews = std::array<QByteArrayView, LegacyFieldCount>;

// Splits a record line into its fourteen fields; missing fields are empty, text after the
// fourteenth field is dropped.
LegacyFieldViews splitLegacyRecordViews(QByteArrayView line);
LegacyFields splitLegacyRecord(QByteArrayView line);

// One classifier section: keys are found with letter case ignored, the first entry of a key wins.
class TarvikSection
{
public:
    // An entry is divided at its first separator; a line without one adds nothing.
    void addEntry(QByteArrayView line);
    // The text of the key, empty when the section lacks it.
    QByteArray lookup(QByteArrayView key) const;
    // The same text where the section keeps it, empty when the section lacks the key; nothing
    // is allocated for the look-up of a key of up to a few hundred bytes.
    QByteArrayView find(QByteArrayView key) const;
    qsizetype size() const { return m_textByKey.size(); }

private:
    QHash<QByteArray, QByteArray> m_textByKey; // by the key in lower case
};

class TarvikFile
{
public:
    // The merge takes every line after "~DIP~" as a record, the import passes over empty ones.
    enum class EmptyRecordLines { AreRecords, Skipped };

    // Called before each line after "~DIP~" is read, with the bytes read so far and the size.
    using PositionHandler = std::function<void(qint64 bytesRead, qint64 fileSize)>;
    // Receives each record line with its 1-based line number in the file; without one the lines
    // are kept in records.
    using RecordHandler = std::function<void(QByteArrayView line, qsizetype lineNumber)>;

    TarvikFile();
    ~TarvikFile();
    TarvikFile(const TarvikFile&) = delete;
    TarvikFile& operator=(const TarvikFile&) = delete;

    // Reads the file; an error text naming the file, or an empty text. A file whose sections
    // are not where they belong is no error: what stands after the misplaced section is unread.
    QString read(const QString& path, EmptyRecordLines emptyLines,
                 const RecordHandler& onRecord = {}, const PositionHandler& onPosition = {});

    // Reads the file into memory and its sections only. The lines after "~DIP~" stay in
    // recordText(), which refers into the bytes this object keeps: every line there, an empty one too, is a
    // record. Errors as read().
    QString open(const QString& path);
    QByteArrayView recordText() const { return m_recordText; }

    // The register record line of an older record: level 0, no personal number, the speciality
    // texts looked up in this file's sections. The type and the institution are settled by the
    // caller, as the merge and the import settle them differently.
    QByteArray convertRecord(const LegacyFieldViews& fields, QByteArrayView docType,
                             int schoolId) const;
    // The same line appended to out.
    void appendConvertedRecord(QByteArray& out, const LegacyFieldViews& fields,
                               QByteArrayView docType, int schoolId) const;

    TarvikSection institutions;         // "~VUZ~"
    TarvikSection specialities;         // "~SPEC~"
    TarvikSection specialisations;      // "~SP~"
    TarvikSection qualifications;       // "~KW~"
    QList<QByteArray> records;          // "~DIP~", when no record handler is given
    QList<qsizetype> recordLineNumbers; // the line in the file of each of records

private:
    std::unique_ptr<FileSnapshot> m_snapshot;
    QByteArrayView m_recordText;
    qsizetype m_recordOffset = 0; // where recordText() begins in the text of the file
    qsizetype m_linesBeforeRecords = 0;
    qsizetype m_textSize = 0;
};

} // namespace veritan
