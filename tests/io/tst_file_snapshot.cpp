// A file read into memory the program owns: the bytes are those of the file, in pieces or not,
// and stay so whatever another program later does to the file; files that are refused without
// being read (not regular, missing, too large).
#include "io/FileSnapshot.h"

#include "core/Parallel.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>


#include <fcntl.h>
#include <sys/stat.h>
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
        QTest::newRow("without a final line end") << qsizetype(4097) << 0;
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

    // Another program writes the file while its pieces are read: the reading gives one whole
    // version of the file, or says that it kept changing, never pieces of two. A write that
    // leaves the modification time as it was (it set it as it began, before the first reading)
    // is caught by the second reading of a file written moments ago.
    void oneVersionOrNoneWhileWritten_data()
    {
        QTest::addColumn<int>("writes");  // how many readings another program writes after
        QTest::addColumn<bool>("sameTime"); // the file's time set back as it was
        QTest::addColumn<bool>("whole");    // a whole version comes back (else: refused)
        QTest::newRow("written once") << 1 << false << true;
        QTest::newRow("written once, the time as it was") << 1 << true << true;
        QTest::newRow("written after every reading") << 100 << false << false;
        QTest::newRow("written after every reading, the time as it was") << 100 << true << false;
    }
    void oneVersionOrNoneWhileWritten()
    {
        QFETCH(int, writes);
        QFETCH(bool, sameTime);
        QFETCH(bool, whole);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"source.diplom"_qs);
        const qsizetype size = (9 << 20) + 5;
        writeBytes(path, QByteArray(size, 'a'));
        int written = 0;
        char next = 'b';
        FileSnapshot::setAfterReadingHook([&] {
            if (written == writes)
                return;
            ++written;
            struct stat st = {};
            ::stat(QFile::encodeName(path).constData(), &st);
            // Half of the file rewritten in place, as dd conv=notrunc would.
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.seek(size / 2);
            file.write(QByteArray(size - size / 2, next));
            file.close();
            next = next == 'b' ? 'c' : 'b';
            if (sameTime) {
                const struct timespec times[2] = {st.st_atim, st.st_mtim};
                ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
            }
        });
        const auto noHook = qScopeGuard([] { FileSnapshot::setAfterReadingHook({}); });
        FileSnapshot snapshot;
        const QString error = snapshot.read(path, qint64(1) << 30);
        if (!whole) {
            QVERIFY2(error.contains(u"изменился во время чтения"_qs), qPrintable(error));
            return;
        }
        QCOMPARE(error, QString());
        QVERIFY(snapshot.bytes() == QByteArrayView(readBytes(path)));
    }

    void refused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder") << u"folder"_qs << qint64(1 << 20) << u"папка"_qs;
        QTest::newRow("a FIFO, refused without waiting for a writer")
            << u"fifo"_qs << qint64(1 << 20) << u"канал"_qs;
        QTest::newRow("missing") << u"missing.diplom"_qs << qint64(1 << 20)
                                 << u"файл не найден"_qs;
        QTest::newRow("larger than allowed") << u"large.diplom"_qs << qint64(10)
                                             << u"слишком велик"_qs;
    }
    void refused()
    {
        QFETCH(QString, name);
        QFETCH(qint64, maxBytes);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(u"folder"_qs));
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath(u"fifo"_qs)).constData(), 0600) == 0);
        writeBytes(dir.filePath(u"large.diplom"_qs), QByteArray(11, 'a'));

        FileSnapshot snapshot;
        const QString error = snapshot.read(dir.filePath(name), maxBytes);
        QVERIFY2(error.contains(name) && error.contains(reason), qPrintable(error));
        QVERIFY(snapshot.bytes().isEmpty());
    }

    // A save renames another file over the name; the bytes read stay those of the old one.
    void bytesOutliveTheReplacedFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"saved.diplom"_qs);
        const QString next = dir.filePath(u"saved.diplom.new"_qs);
        writeBytes(path, "before\r\n");
        FileSnapshot snapshot;
        QCOMPARE(snapshot.read(path, 1 << 20), QString());
        writeBytes(next, "after, and longer\r\n");
        QVERIFY(::rename(QFile::encodeName(next).constData(),
                         QFile::encodeName(path).constData()) == 0);
        QVERIFY(snapshot.bytes() == QByteArrayView("before\r\n"));
    }
};

QTEST_GUILESS_MAIN(FileSnapshotTest)
#include "tst_file_snapshot.moc"
