// Reading the older register format: the order of its sections, its classifier entries and
// the split of its record lines.
#include "merge/TarvikFile.h"
#include "io/Cp1251.h"
#include "register/DocumentRecord.h"
#include "support/Fixtures.h"

#include <QTemporaryDir>
#include <QTest>

using namespace veritan;
using namespace veritan::test;
using namespace Qt::StringLiterals;

// Each slot writes a small file into m_dir, reads it with a fresh TarvikFile and compares the
// classifier entries, records and line numbers; the last slots test the record split on bytes in
// memory. The directory and its files go away with the test object.
class TarvikFileTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Each call overwrites the same t.tarvik, so a file has to be read before the next one is
    // written.
    QString write(const QStringList& lines)
    {
        const QString path = m_dir.filePath(QStringLiteral("t.tarvik"));
        writeCp1251Lines(path, lines);
        return path;
    }
    static QString text(const QByteArray& bytes) { return cp1251::decode(bytes); }

private Q_SLOTS:
    // Each row gives the lines of a file and what key "1" yields in three of its sections, an
    // empty string meaning no entry, then the expected records.
    void sections_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("vuz"); // lookup of key "1" in each section
        QTest::addColumn<QString>("spec");
        QTest::addColumn<QString>("kw");
        QTest::addColumn<QStringList>("records");

        // A classifier entry, key 1 with text x; r below is a record line. Where e or r comes
        // after the point at which reading ends, its absence from the result proves the stop.
        const QString e = joinedFields({u"1"_s, u"x"_s});
        const QString r = joinedFields({u"R1"_s, u"Диплом"_s});
        QTest::newRow("only the five headers")
            << QStringList{u"~VUZ~"_s, u"~SPEC~"_s, u"~SP~"_s, u"~KW~"_s, u"~DIP~"_s} << u""_s
            << u""_s << u""_s << QStringList{};
        // ~SPEC~ and ~SP~ are left out, yet ~KW~ and ~DIP~ are still recognised: a header may skip
        // ahead in the order.
        QTest::newRow("absent sections are passed over")
            << QStringList{u"~VUZ~"_s, joinedFields({u"1"_s, u"Вуз"_s}),
                           u"~KW~"_s,  joinedFields({u"1"_s, u"Кв"_s}),
                           u"~DIP~"_s, r}
            << u"Вуз"_s << u""_s << u"Кв"_s << QStringList{r};
        // ~SPEC~ belongs before ~KW~. What was read up to there is kept, but neither the late
        // entry nor the records behind it are taken.
        QTest::newRow("a section out of order ends the reading")
            << QStringList{u"~VUZ~"_s,  joinedFields({u"1"_s, u"Вуз"_s}),
                           u"~KW~"_s,   joinedFields({u"1"_s, u"Кв"_s}),
                           u"~SPEC~"_s, e,
                           u"~DIP~"_s,  r}
            << u"Вуз"_s << u""_s << u"Кв"_s << QStringList{};
        QTest::newRow("an unknown header ends the reading")
            << QStringList{u"~VUZ~"_s, e, u"~XYZ~"_s, u"~DIP~"_s, r} << u"x"_s << u""_s << u""_s
            << QStringList{};
        // Nothing is read at all, although a valid ~VUZ~ section starts on the second line.
        QTest::newRow("first line without a tilde")
            << QStringList{u"VUZ"_s, u"~VUZ~"_s, e, u"~DIP~"_s, r} << u""_s << u""_s << u""_s
            << QStringList{};
        QTest::newRow("empty first line") << QStringList{u""_s, u"~VUZ~"_s, e, u"~DIP~"_s, r}
                                          << u""_s << u""_s << u""_s << QStringList{};
        // The bare "1" must not claim the key: the full entry after it is still the first one for
        // key 1.
        QTest::newRow("entry lines without a separator add nothing")
            << QStringList{u"~VUZ~"_s, u""_s, u"1"_s, joinedFields({u"1"_s, u"Вуз"_s}), u"~DIP~"_s}
            << u"Вуз"_s << u""_s << u""_s << QStringList{};
        // The key ends at the first separator and the rest of the line is the text, so 1, a, b
        // gives key "1" with a and b still joined by their separator.
        QTest::newRow("the first entry of a key wins, the text keeps further separators")
            << QStringList{u"~VUZ~"_s, joinedFields({u"1"_s, u"a"_s, u"b"_s}),
                           joinedFields({u"1"_s, u"c"_s}), u"~DIP~"_s}
            << joinedFields({u"a"_s, u"b"_s}) << u""_s << u""_s << QStringList{};
        // ~DIP~ is the last section, so a later ~VUZ~ line is data and comes back as the second of
        // three records.
        QTest::newRow("records up to the end, lines beginning with a tilde too")
            << QStringList{u"~DIP~"_s, r, u"~VUZ~"_s, r} << u""_s << u""_s << u""_s
            << QStringList{r, u"~VUZ~"_s, r};
        QTest::newRow("classifier section up to the end of the file")
            << QStringList{u"~VUZ~"_s, e} << u"x"_s << u""_s << u""_s << QStringList{};
    }
    void sections()
    {
        QFETCH(QStringList, lines);
        TarvikFile file;
        // read() returns an error text, empty on success. A wrong order or an unknown header is
        // not an error: those rows expect an empty text as well.
        QCOMPARE(file.read(write(lines), TarvikFile::EmptyRecordLines::AreRecords), QString());
        QTEST(text(file.institutions.lookup("1")), "vuz");
        QTEST(text(file.specialities.lookup("1")), "spec");
        QTEST(text(file.qualifications.lookup("1")), "kw");
        QStringList records;
        // as_const keeps the range-for from detaching the shared Qt list.
        for (const QByteArray& l : std::as_const(file.records))
            records.append(text(l));
        QTEST(records, "records");
    }

    // Both entries have the same key apart from case, so the first one wins and "Нет" is never
    // found. The letters are Cyrillic: folding ASCII alone would not make them match.
    void keysIgnoreLetterCase()
    {
        TarvikFile file;
        file.read(write({u"~SPEC~"_s, joinedFields({u"Аб-1"_s, u"Право"_s}),
                         joinedFields({u"аБ-1"_s, u"Нет"_s}), u"~DIP~"_s}),
                  TarvikFile::EmptyRecordLines::AreRecords);
        QCOMPARE(text(file.specialities.lookup(cp1251::encode(u"аб-1"))), QStringLiteral("Право"));
        QCOMPARE(text(file.specialities.lookup(cp1251::encode(u"АБ-1"))), QStringLiteral("Право"));
        // An absent key gives an empty array, not an error.
        QCOMPARE(file.specialities.lookup("2"), QByteArray());
    }

    void emptyRecordLines_data()
    {
        QTest::addColumn<bool>("skipped");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<qsizetype>>("lineNumbers");
        QTest::newRow("merge takes them as records") << false << 4 << QList<qsizetype>{2, 3, 4, 5};
        // Skipped lines still count: "b" keeps number 4 though it is the second record.
        QTest::newRow("import passes over them") << true << 2 << QList<qsizetype>{2, 4};
    }
    void emptyRecordLines()
    {
        QFETCH(bool, skipped);
        TarvikFile file;
        file.read(write({u"~DIP~"_s, u"a"_s, QString(), u"b"_s, QString()}),
                  skipped ? TarvikFile::EmptyRecordLines::Skipped
                          : TarvikFile::EmptyRecordLines::AreRecords);
        QTEST(int(file.records.size()), "count");
        QTEST(file.recordLineNumbers, "lineNumbers");
    }

    // Lines end at CR LF, LF or a lone CR; a byte-order mark before the first line is dropped.
    void lineEnds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("CR") << "~VUZ~\rV1\x0F"
                               "Uni\r~DIP~\ra\rb\r"_ba;
        // The last line has no line end and must still be read as a record.
        QTest::newRow("LF") << "~VUZ~\nV1\x0F"
                               "Uni\n~DIP~\na\nb"_ba;
        // CR LF counts as one line end. Taken as two, it would shift the line numbers and add an
        // empty record between a and b.
        QTest::newRow("mixed, with a byte-order mark") << "\xEF\xBB\xBF~VUZ~\r\nV1\x0F"
                                                          "Uni\r~DIP~\na\r\nb\r"_ba;
    }
    void lineEnds()
    {
        QFETCH(QByteArray, bytes);
        const QString path = m_dir.filePath(QStringLiteral("ends.tarvik"));
        // Raw bytes, because the line ends themselves are under test.
        writeBytes(path, bytes);
        TarvikFile file;
        QCOMPARE(file.read(path, TarvikFile::EmptyRecordLines::AreRecords), QString());
        QCOMPARE(file.institutions.lookup("v1"), "Uni"_ba);
        // Empty lines would be records in this mode, so exactly two records also shows that a line
        // end closing the file does not start another line.
        QCOMPARE(file.records, (QList<QByteArray>{"a", "b"}));
        QCOMPARE(file.recordLineNumbers, (QList<qsizetype>{4, 5}));
    }

    // The file is never created. The message must hold the full path, Cyrillic name included.
    void missingFileIsNamed()
    {
        TarvikFile file;
        const QString path = m_dir.filePath(QStringLiteral("нет.tarvik"));
        const QString error = file.read(path, TarvikFile::EmptyRecordLines::AreRecords);
        QVERIFY(error.contains(path));
    }

    void splitLegacyRecord_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("field14");
        QTest::addColumn<QByteArray>("field2");
        // Field n holds the number n, so a value read back tells which position it came from.
        QByteArray sixteen;
        for (int i = 1; i <= 16; ++i)
            sixteen += (i > 1 ? "\x0F" : "") + QByteArray::number(i);
        QTest::newRow("fields 15 and 16 are dropped")
            << sixteen << QByteArray("14") << QByteArray("2");
        // The literal is split because "\x0F2" would be read as a single hex escape.
        QTest::newRow("missing fields are empty") << QByteArray("1\x0F"
                                                                "2")
                                                  << QByteArray() << QByteArray("2");
        QTest::newRow("empty line") << QByteArray() << QByteArray() << QByteArray();
    }
    void splitLegacyRecord()
    {
        QFETCH(QByteArray, line);
        // The namespace is spelled out because the slot of the same name hides the function inside
        // the class.
        const LegacyFields f = veritan::splitLegacyRecord(line);
        QTEST(f[LegacyKwKey], "field14");
        QTEST(f[LegacyTypeName], "field2");
    }

    // The split looks for separators 64 and 16 bytes at a time: lines of every length with
    // separators every few bytes cut where a byte-by-byte scan cuts, and a field after the
    // last separator is missing (no data).
    void splitLegacyMatchesAPlainScan()
    {
        // Distances at and next to 16 and 64 put separators on both sides of the block edges.
        // Lengths up to 200 give as many as three blocks of 64 and a tail of 8 bytes.
        for (const int every : {1, 3, 15, 16, 17, 64, 65})
            for (int length = 0; length <= 200; ++length) {
                QByteArray line(length, 'x');
                // The first separator stands at index 2, so lines shorter than three bytes have
                // none. With a distance of 1 the following fields are all empty.
                for (int i = 2; i < length; i += every)
                    line[i] = FieldSeparator;
                // The views point into line, which therefore has to stay alive and unchanged while
                // they are compared.
                const LegacyFieldViews views = splitLegacyRecordViews(line);
                qsizetype begin = 0;
                int field = 0;
                for (; field < LegacyFieldCount; ++field) {
                    qsizetype end = begin;
                    while (end < length && line[end] != FieldSeparator)
                        ++end;
                    // Pointers are compared, not just text, so an empty field that is present
                    // differs from a missing one. For two x and a separator, field 0 has size 2
                    // and field 1 has size 0 but points to the end of the line.
                    QCOMPARE(views[field].data(), line.constData() + begin);
                    QCOMPARE(views[field].size(), end - begin);
                    // Leaves before field is raised, so field still names the last one present.
                    if (end == length)
                        break;
                    begin = end + 1;
                }
                // Steps past that last field first; the ones after it must be null. If the line
                // filled all fields, field already equals LegacyFieldCount and the loop does not
                // run.
                for (++field; field < LegacyFieldCount; ++field)
                    QVERIFY(views[field].data() == nullptr);
            }
    }
};

// No window is needed: a QCoreApplication is enough for these file and byte tests.
QTEST_GUILESS_MAIN(TarvikFileTest)
#include "tst_tarvik_file.moc"
