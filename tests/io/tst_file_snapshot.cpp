// A file read into memory the program owns: the bytes are those of the file, in pieces or not,
// and stay so whatever another program later does to the file.
#include "io/FileSnapshot.h"

#include "core/Parallel.h"
#include "support/Fixtures.h"

#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace veritan;
using namespace veritan::test;

class FileSnapshotTest : public QObject
{
    Q_OBJECT

    static QByteArray patterned(qsizetype size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = char((i * 7 + i / 4093) & 0xff);
        return bytes;
    }

private Q_SLOTS:
    void readsTheWholeFile_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<int>("threads");
        QTest::newRow("empty") << qsizetype(0) << 0;
        QTest::newRow("one byte") << qsizetype(1) << 0;
        QTest::newRow("one piece") << qsizetype(100000) << 0;
        // Several pieces of 4 MiB and a short last one, on one thread and on all.
        QTest::newRow("pieces, all threads") << qsizetype((9 << 20) + 17) << 0;
        QTest::newRow("pieces, one thread") << qsizetype((9 << 20) + 17) << 1;
        QTest::newRow("exactly two pieces") << qsizetype(8 << 20) << 0;
    }
    void readsTheWholeFile()
    {
        QFETCH(qsizetype, size);
        QFETCH(int, threads);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("reg.diplom"));
        const QByteArray bytes = patterned(size);
        writeBytes(path, bytes);
        FileSnapshot snapshot;
        QString error;
        {
            ParallelScope scope(threads);
            error = snapshot.read(path, qint64(1) << 30);
        }
        QCOMPARE(error, QString());
        QVERIFY(snapshot.bytes() == QByteArrayView(bytes));
        QCOMPARE(snapshot.identity().size, qint64(size));
        QCOMPARE(snapshot.identity(), FileIdentity::of(path));
    }

    // Another program rewriting the file in place or cutting it short changes nothing already
    // read (a live mapping would show their bytes, or end the program with SIGBUS).
    void keepsItsBytesWhenTheFileChanges_data()
    {
        QTest::addColumn<bool>("truncate");
        QTest::newRow("rewritten in place") << false;
        QTest::newRow("cut short") << true;
    }
    void keepsItsBytesWhenTheFileChanges()
    {
        QFETCH(bool, truncate);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("reg.diplom"));
        const QByteArray bytes = patterned(5 << 20);
        writeBytes(path, bytes);
        FileSnapshot snapshot;
        QCOMPARE(snapshot.read(path, qint64(1) << 30), QString());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        if (truncate)
            QVERIFY(file.resize(100));
        else
            file.write(QByteArray(bytes.size(), 'x'));
        file.close();
        QVERIFY(snapshot.bytes() == QByteArrayView(bytes));
    }

    void refusesWhatIsNoRegularFile()
    {
        QTemporaryDir dir;
        FileSnapshot snapshot;
        const QString error = snapshot.read(dir.path(), qint64(1) << 30);
        QVERIFY2(error.contains(QStringLiteral("папка")), qPrintable(error));
        QVERIFY(error.contains(dir.path()));
        const QString missing = dir.filePath(QStringLiteral("нет.diplom"));
        QVERIFY(snapshot.read(missing, 1 << 20).contains(QStringLiteral("файл не найден")));
    }

    void refusesAFileOverTheBound()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.diplom"));
        writeBytes(path, QByteArray(2000, 'a'));
        FileSnapshot snapshot;
        const QString error = snapshot.read(path, 1000);
        QVERIFY2(error.contains(QStringLiteral("слишком велик")), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(FileSnapshotTest)
#include "tst_file_snapshot.moc"
