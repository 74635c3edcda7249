// The speciality catalogue file: entries written and read back alike, whatever their text.
#include "reference/SpecCatalogFile.h"
#include "support/Fixtures.h"

#include <QTemporaryDir>
#include <QTest>

using namespace veritan;
using namespace veritan::test;

// Entries go out through writeSpecCatalog and come back through readSpecCatalog, or start as raw
// bytes in the second test. Together the tests hold both sides of one rule: a byte-order mark in
// front of the file is dropped, yet a first code whose own text encodes to the same bytes returns
// whole. The tests share one temporary folder but use different file names.
class SpecCatalogFileTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void writtenEntriesReadBack_data()
    {
        QTest::addColumn<QString>("firstCode");
        QTest::newRow("a plain code") << QStringLiteral("1-40 01 01");
        // The bytes of "п»ї" in Windows-1251 are those of a UTF-8 byte-order mark.
        QTest::newRow("a code opening with the mark's bytes") << QStringLiteral("п»ї1-40 01");
        // Two marks in the text must both survive, so removing one too many or one too few changes
        // the code and fails the row.
        QTest::newRow("a code opening with them twice") << QStringLiteral("п»їп»ї1-40");
    }
    void writtenEntriesReadBack()
    {
        QFETCH(QString, firstCode);
        const QList<SpecCatalogEntry> entries{{firstCode, QStringLiteral("Правоведение"),
                                               QStringLiteral("-"), QStringLiteral("юрист")},
                                              {QStringLiteral("1-25 01 07"),
                                               QStringLiteral("Экономика"), QStringLiteral("-"),
                                               QStringLiteral("экономист")}};
        const QString path = m_dir.filePath(QStringLiteral("spec.xml"));
        QCOMPARE(writeSpecCatalog(path, entries), QString());
        const SpecCatalogRead read = readSpecCatalog(path);
        QVERIFY(read.ok());
        // The sizes are compared first because a failed QCOMPARE returns, which keeps the loop
        // from indexing past a shorter result.
        QCOMPARE(read.entries.size(), entries.size());
        for (qsizetype i = 0; i < entries.size(); ++i) {
            QCOMPARE(read.entries[i].code, entries[i].code);
            QCOMPARE(read.entries[i].qualification, entries[i].qualification);
        }
    }

    // A catalogue saved by an editor that puts a byte-order mark first reads without it.
    void markOfAnEditorIsDropped()
    {
        const QString path = m_dir.filePath(QStringLiteral("marked.xml"));
        // The literal is split after \xBF because a hex escape takes in every hex digit that
        // follows, and the code begins with "1".
        writeBytes(path, "\xEF\xBB\xBF"
                         "1-40 01 01~a~-~b\r\n");
        const SpecCatalogRead read = readSpecCatalog(path);
        QCOMPARE(read.entries.size(), 1);
        QCOMPARE(read.entries.first().code, QStringLiteral("1-40 01 01"));
    }
};

QTEST_GUILESS_MAIN(SpecCatalogFileTest)
#include "tst_spec_catalog_file.moc"
