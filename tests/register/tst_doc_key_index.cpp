// The key index's hashes: the key of a record hashes the same whether taken from its fields or
// from the key text the record editor builds, whatever the lengths of the three fields (the
// hash reads short texts in overlapping words and longer ones sixteen bytes a step), and a key
// that differs from another in any one byte of any field hashes differently.
#include "register/DocKeyIndex.h"

#include <QTest>

using namespace veritan;

namespace {

QByteArray text(int length, char first)
{
    QByteArray t;
    for (int i = 0; i < length; ++i)
        t.append(char(first + i % 23));
    return t;
}

} // namespace

class DocKeyIndexTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keyHashedAsItsFields_data()
    {
        QTest::addColumn<int>("field");
        QTest::newRow("type") << int(DocType);
        QTest::newRow("series") << int(DocSeries);
        QTest::newRow("number") << int(DocNumber);
    }
    void keyHashedAsItsFields()
    {
        QFETCH(int, field);
        for (int length = 0; length <= 40; ++length) {
            RecordFields fields;
            fields[DocType] = "2";
            fields[DocSeries] = "AB";
            fields[DocNumber] = "1234567";
            fields[field] = text(length, 'a');
            const QByteArray line = joinRecord(fields);
            const RecordFieldViews views = splitRecordViews(line);
            const QByteArray key =
                DocKeyIndex::keyOf(views[DocType], views[DocSeries], views[DocNumber]);
            const quint64 hash = DocKeyIndex::hashOfRecord(views);
            QCOMPARE(DocKeyIndex::hashOf(key), hash);
            QCOMPARE(DocKeyIndex::hashOf(DocKeyIndex::keyOfRecord(line)), hash);
            // Any one byte of the field changed, or the field one byte shorter.
            for (int at = 0; at < length; ++at) {
                RecordFields other = fields;
                other[field][at] = char(other[field][at] ^ 0x40);
                QVERIFY2(DocKeyIndex::hashOfRecord(splitRecordViews(joinRecord(other))) != hash,
                         qPrintable(QStringLiteral("length %1, byte %2").arg(length).arg(at)));
            }
            if (length > 0) {
                RecordFields shorter = fields;
                shorter[field].chop(1);
                QVERIFY(DocKeyIndex::hashOfRecord(splitRecordViews(joinRecord(shorter))) != hash);
            }
        }
    }

    // The index counts the keys of records hashed from their fields, and is asked with keys.
    void countsKeysOfRecords()
    {
        const QList<QByteArray> lines{
            "1\x0F"
            "0\x0F"
            "2\x0F"
            "A",
            joinRecord({"2", "0", "2", "B", "", "", "", "", "", "AB", "7"}),
            joinRecord({"3", "0", "2", "C", "", "", "", "", "", "AB", "7"}),
            joinRecord({"4", "0", "", "D", "", "", "", "", "", "", ""})};
        DocKeyIndex index;
        index.invalidate();
        index.ensureBuilt(lines);
        QCOMPARE(index.count(DocKeyIndex::keyOf("2", "AB", "7")), 2);
        QCOMPARE(index.count(DocKeyIndex::keyOf("2", "", "")), 1);
        QCOMPARE(index.count(DocKeyIndex::keyOf("", "", "")), 1);
        QCOMPARE(index.count(DocKeyIndex::keyOf("2", "AB", "8")), 0);
        QCOMPARE(index.size(), 3);
    }
};

QTEST_GUILESS_MAIN(DocKeyIndexTest)
#include "tst_doc_key_index.moc"
