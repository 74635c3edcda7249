// The read-only mapping of a file: its bytes exactly, an empty file, a file without a final line
// end, files that are refused without being read (not regular, missing, too large), and bytes
// that stay those read after another file is renamed over the name, as a save does.
#include "io/MappedFile.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace veritan;
using namespace veritan::test;

// The tests share one temporary folder, so what one row writes is still there for the next, and
// the preparations have to work a second time.
class MappedFileTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void bytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // mmap accepts no length of zero, so an empty file can't simply be mapped; it must still
        // open without an error and give no bytes.
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("without a final line end") << QByteArray("a\r\nlast");
        QTest::newRow("one byte") << QByteArray("x");
        // 5003 bytes: with pages of 4096 the closing word lies in the second page.
        QTest::newRow("more than a page") << QByteArray(5000, '\x0F') + "end";
    }
    void bytes()
    {
        QFETCH(QByteArray, bytes);
        const QString path = m_dir.filePath(u"file.diplom"_qs);
        writeBytes(path, bytes);
        MappedFile mapped;
        QCOMPARE(mapped.open(path, 1 << 20), QString());
        QCOMPARE(mapped.bytes().size(), bytes.size());
        QVERIFY(mapped.bytes() == bytes);
    }

    void refused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("maxBytes");
        QTest::newRow("a folder") << u"folder"_qs << qint64(1 << 20);
        // A plain open for reading blocks until someone opens the FIFO for writing. Nobody does
        // here, so waiting would hang the test.
        QTest::newRow("a FIFO, refused without waiting for a writer")
            << u"fifo"_qs << qint64(1 << 20);
        QTest::newRow("missing") << u"missing.diplom"_qs << qint64(1 << 20);
        QTest::newRow("larger than allowed") << u"large.diplom"_qs << qint64(10);
    }
    void refused()
    {
        QFETCH(QString, name);
        QFETCH(qint64, maxBytes);
        QVERIFY(QDir(m_dir.path()).mkpath(u"folder"_qs));
        const QString fifo = m_dir.filePath(u"fifo"_qs);
        // This runs once for each row in the same folder, and mkfifo fails on a name that exists,
        // so the FIFO is made on the first run and kept. mkpath needs no such check.
        QVERIFY(QFile::exists(fifo) || ::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        writeBytes(m_dir.filePath(u"large.diplom"_qs), QByteArray(11, 'a'));

        MappedFile mapped;
        const QString error = mapped.open(m_dir.filePath(name), maxBytes);
        // This proves the refusal too: success gives an empty text, which can't contain the name.
        QVERIFY2(error.contains(name), qPrintable(error));
        QVERIFY(mapped.bytes().isEmpty());
    }

    void bytesOutliveTheReplacedFile()
    {
        const QString path = m_dir.filePath(u"saved.diplom"_qs);
        const QString next = m_dir.filePath(u"saved.diplom.new"_qs);
        writeBytes(path, "before\r\n");
        MappedFile mapped;
        QCOMPARE(mapped.open(path, 1 << 20), QString());
        writeBytes(next, "after, and longer\r\n");
        // The C function replaces the existing target; QFile::rename would refuse because the name
        // is taken.
        QVERIFY(::rename(QFile::encodeName(next).constData(),
                         QFile::encodeName(path).constData()) == 0);
        QVERIFY(mapped.bytes() == QByteArrayView("before\r\n"));
    }
};

QTEST_GUILESS_MAIN(MappedFileTest)
#include "tst_mapped_file.moc"
