// Hostile files given to veritan-cli in a child process: exchange and classifier files with a
// document type declaration (entity expansion, external entities), registers with a line of
// tens of megabytes, lines of separators only or NUL bytes, tarvik files of a million empty
// lines, an institutions classifier of a million names. Each run has a generous time limit and
// a bounded address space; it must end with the expected status and output, read no file that
// the input merely names, and lose nothing that was stored.
#undef QT_NO_CAST_FROM_ASCII

#include "io/Cp1251.h"
#include "register/RegisterFile.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace veritan;
using namespace veritan::test;

namespace {

#ifdef VERITAN_SANITIZED
constexpr bool VeritanSanitized = true;
#else
constexpr bool VeritanSanitized = false;
#endif

// Far above what any of these runs needs (the largest stays under 600 MB resident), far below
// what holding a hostile input many times over would take.
constexpr qint64 AddressSpaceLimit = 3LL << 30;
constexpr int RunTimeoutMs = 240000;

constexpr qsizetype Megabytes40 = 40LL << 20;
constexpr int Million = 1000000;

// Text that must never show up: what the external files of the hostile declarations hold.
const QByteArray Marker = "MARKER-7f3a-content-of-a-file-named-by-an-entity";

struct CliRun
{
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

QByteArray smallRecord(const QString& num)
{
    return recordLine({"R" + num, "0", "5", "Петрова", "Анна", "Сергеевна", "2000", "2005",
                       "30.06.2005", "АБ", num, "-", "Физика", "-", "Физик", "1"});
}

QByteArray heading()
{
    return cp1251::encode(registerHeading()) + "\r\n";
}

// An exchange document whose surname is the given text (an entity reference, say).
QByteArray exchangeFile(const QByteArray& prolog, const QByteArray& surname)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + prolog +
           "<diploms><diplom RegNum=\"1\"><Level>высшее/специалист</Level>"
           "<DocType>Диплом специалиста</DocType><F>" +
           surname +
           "</F><I>Анна</I><O>Сергеевна</O><Start>2000</Start><Stop>2005</Stop>"
           "<Create>30.06.2005</Create><Ser>АБ</Ser><Num>12345</Num><Pasp>-</Pasp>"
           "<Spec>Физика</Spec><Spz>-</Spz><Kw>Физик</Kw><School>-</School></diplom></diploms>\n";
}

QByteArray billionLaughs(const QByteArray& root)
{
    QByteArray d = "<!DOCTYPE " + root + " [\n<!ENTITY x0 \"lollollollollollollollollol\">\n";
    for (int k = 1; k <= 9; ++k)
        d += "<!ENTITY x" + QByteArray::number(k) + " \"" +
             QByteArray("&x" + QByteArray::number(k - 1) + ";").repeated(10) + "\">\n";
    return d + "<!ENTITY e \"&x9;\">\n]>\n";
}

QByteArray externalEntity(const QByteArray& root, const QString& target)
{
    return "<!DOCTYPE " + root + " [<!ENTITY e SYSTEM \"" + target.toUtf8() + "\">]>\n";
}

} // namespace

class HostileFilesTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_work; // current folder of every run; inputs are written here
    QString m_marker;     // a plain file holding Marker
    QString m_fifo;       // a FIFO: a reader that opened it would wait for a writer for ever

    QString work(const QString& name) const { return m_work.filePath(name); }

    CliRun run(const QString& filesDir, const QStringList& args) const
    {
        QStringList command{QString::fromUtf8(VERITAN_CLI), "--files", filesDir};
        command += args;
        QProcess p;
        p.setWorkingDirectory(m_work.path());
        // AddressSanitizer reserves far more address space than any limit worth setting, so a
        // sanitized build runs without one.
        const QString prlimit =
            VeritanSanitized ? QString() : QStandardPaths::findExecutable("prlimit");
        if (!prlimit.isEmpty())
            p.start(prlimit,
                    QStringList{"--as=" + QString::number(AddressSpaceLimit), "--"} + command);
        else
            p.start(command.takeFirst(), command);
        CliRun r;
        r.finished = p.waitForFinished(RunTimeoutMs);
        if (!r.finished) {
            p.kill();
            p.waitForFinished();
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // No file in the work folder but the marker holds its text.
    void verifyMarkerNowhere(const CliRun& r) const
    {
        QVERIFY(!r.out.contains(QString::fromLatin1(Marker)));
        QVERIFY(!r.err.contains(QString::fromLatin1(Marker)));
        QVERIFY(!r.out.contains("root:") && !r.err.contains("root:"));
        QDirIterator it(m_work.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path == m_marker)
                continue;
            const QByteArray bytes = readBytes(path);
            QVERIFY2(!bytes.contains(Marker), qPrintable(path));
            QVERIFY2(!bytes.contains("root:x:0:0"), qPrintable(path));
        }
    }

    // The hostile prolog for a document element; "what" names the kind.
    QByteArray prolog(const QString& what, const QByteArray& root) const
    {
        if (what == "billion laughs")
            return billionLaughs(root);
        if (what == "system file")
            return externalEntity(root, "file:///etc/passwd");
        if (what == "temp file")
            return externalEntity(root, m_marker);
        if (what == "fifo entity")
            return externalEntity(root, m_fifo);
        if (what == "fifo declarations")
            return "<!DOCTYPE " + root + " SYSTEM \"" + m_fifo.toUtf8() + "\">\n";
        qFatal("unknown prolog");
    }

    static void addPrologRows(const QString& prefix)
    {
        for (const char* what :
             {"billion laughs", "system file", "temp file", "fifo entity", "fifo declarations"})
            QTest::newRow(qPrintable(prefix + what)) << QString::fromLatin1(what);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_work.isValid());
        m_marker = work("marker.txt");
        writeBytes(m_marker, Marker + "\n");
        m_fifo = work("marker.fifo");
        QCOMPARE(::mkfifo(QFile::encodeName(m_fifo).constData(), 0600), 0);
    }
    void init() { QFile::remove(work("Error.txt")); }

    void exchangeFileWithDeclarationRefused_data()
    {
        QTest::addColumn<QString>("what");
        addPrologRows("");
    }
    void exchangeFileWithDeclarationRefused()
    {
        QFETCH(QString, what);
        TempApp app;
        const QByteArray declaration = prolog(what, "diploms");
        writeBytes(work("hostile.xml"),
                   exchangeFile(declaration, what == "fifo declarations" ? "Ф" : "&e;"));
        // The place named is the end of the declaration.
        const QString line = QString::number(1 + declaration.count('\n'));

        const CliRun r = run(app.filesDir(), {"open", "hostile.xml"});

        QVERIFY2(r.finished, "veritan-cli did not finish: a named file was opened");
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.startsWith("Ошибка в файле \"" + work("hostile.xml") + "\", строка " + line +
                                  ", столбец "),
                 qPrintable(r.err));
        QVERIFY2(r.err.contains("объявление типа документа (DOCTYPE) в файле обмена не "
                                "допускается"),
                 qPrintable(r.err));
        QVERIFY(!QFile::exists(work("hostile.diplom")));
        verifyMarkerNowhere(r);
    }

    void classifierWithDeclarationRefused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("what");
        for (const char* file : {"levels.xml", "types.xml"}) {
            for (const char* what :
                 {"billion laughs", "system file", "temp file", "fifo entity", "fifo declarations"})
                QTest::newRow(qPrintable(QString::fromLatin1(file) + ", " + what))
                    << QString::fromLatin1(file) << QString::fromLatin1(what);
        }
    }
    void classifierWithDeclarationRefused()
    {
        QFETCH(QString, file);
        QFETCH(QString, what);
        TempApp app;
        const QString path = app.filesDir() + "/VUZ" + file;
        QByteArray content = readBytes(path);
        const qsizetype afterDeclaration = content.indexOf('\n') + 1;
        const QByteArray declaration = prolog(what, "DiplomOptions");
        content.insert(afterDeclaration, declaration);
        if (what != "fifo declarations")
            content.replace("name=\"", "name=\"&e;");
        writeBytes(path, content);
        writeBytes(work("small.diplom"), heading() + smallRecord("12345") + "\r\n");

        const CliRun r = run(app.filesDir(), {"open", "small.diplom"});

        QVERIFY2(r.finished, "veritan-cli did not finish: a named file was opened");
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QString());
        QCOMPARE(r.err, "Ошибка в файле настроек \"" + file + "\", строка " +
                            QString::number(1 + declaration.count('\n')) +
                            ": объявления типа документа не допускаются\n");
        verifyMarkerNowhere(r);
    }

    // Registers that open, however odd their lines: the count is right, the process survives.
    void oddRegisterOpens_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("out");
        QTest::addColumn<bool>("duplicateReport");
        QTest::newRow("a line of 40 MB")
            << heading() + QByteArray(Megabytes40, 'A') + "\r\n" + smallRecord("12345")
            << "Записей: 2\n"
            << false;
        QTest::newRow("a line of 40 MB of separators") << QByteArray(Megabytes40, '\x0f') + "\r\n"
                                                       << "Записей: 1\n"
                                                       << false;
        QTest::newRow("a million lines of separators only")
            << QByteArray(15, '\x0f').append("\r\n").repeated(Million) << "Записей: 1000000\n"
            << true;
        QTest::newRow("a megabyte of NUL bytes in one line")
            << heading() + QByteArray(1 << 20, '\0') + "\r\n" + smallRecord("12345") + "\r\n"
            << "Записей: 2\n"
            << false;
        QTest::newRow("NUL bytes between the fields")
            << QByteArray("\0\x0f", 2).repeated(15).append('\0').append("\r\n").repeated(3)
            << "Записей: 3\n"
            << true;
        QTest::newRow("only NUL bytes, no line end") << QByteArray(4096, '\0') << "Записей: 1\n"
                                                     << false;
    }
    void oddRegisterOpens()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, out);
        QFETCH(bool, duplicateReport);
        TempApp app;
        writeBytes(work("odd.diplom"), content);

        const CliRun r = run(app.filesDir(), {"open", "odd.diplom"});

        QVERIFY2(r.finished, "veritan-cli did not finish");
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, out);
        QCOMPARE(r.err,
                 duplicateReport ? "Отчет о дубликатах: " + work("Error.txt") + "\n" : QString());
        QCOMPARE(QFile::exists(work("Error.txt")), duplicateReport);
        QCOMPARE(readBytes(work("odd.diplom")), content);
    }

    // Saving keeps every byte of a huge line: the register file holds the heading and the line
    // again, the ".temp" copy the file as it was.
    void oddRegisterSaved_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("a registration number of 40 MB")
            << QByteArray(Megabytes40, '7') + smallRecord("12345");
        QTest::newRow("a surname of 40 MB")
            << "R1\x0f"
               "0\x0f"
               "5\x0f" +
                   cp1251::encode(u"Ф").repeated(Megabytes40) +
                   "\x0f\x0f\x0f\x0f\x0f\x0f\x0f\x0f\x0f\x0f\x0f\x0f";
        QTest::newRow("40 MB of separators") << QByteArray(Megabytes40, '\x0f');
    }
    void oddRegisterSaved()
    {
        QFETCH(QByteArray, line);
        TempApp app;
        const QByteArray before = heading() + line + "\r\n";
        writeBytes(work("big.diplom"), before);
        QFile::remove(work("big.diplom.temp"));

        const CliRun r = run(app.filesDir(), {"save", "big.diplom"});

        QVERIFY2(r.finished, "veritan-cli did not finish");
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, work("big.diplom") + "\n");
        QCOMPARE(readBytes(work("big.diplom.temp")), before);
        // The line is clean already, so the save writes it back as it was.
        const QByteArray after = readBytes(work("big.diplom"));
        QCOMPARE(after.size(), before.size());
        QVERIFY(after == before);
    }

    void tarvikOfEmptyLines_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("a million empty lines") << QByteArray("\r\n").repeated(Million);
        QTest::newRow("records section of a million empty lines")
            << "~DIP~\r\n" + QByteArray("\r\n").repeated(Million);
        QTest::newRow("every section of empty lines")
            << QByteArray("~VUZ~\r\n" + QByteArray("\r\n").repeated(Million / 4) + "~SPEC~\r\n" +
                          QByteArray("\r\n").repeated(Million / 4) + "~SP~\r\n~KW~\r\n~DIP~\r\n" +
                          QByteArray("\r\n").repeated(Million / 2));
    }
    void tarvikOfEmptyLines()
    {
        QFETCH(QByteArray, content);
        TempApp app;
        writeBytes(work("old.tarvik"), content);
        QFile::remove(work("old.diplom"));

        const CliRun r = run(app.filesDir(), {"import", "old.tarvik"});

        QVERIFY2(r.finished, "veritan-cli did not finish");
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.startsWith("Записей: 0\n"), qPrintable(r.out));
        QCOMPARE(readBytes(work("old.diplom")), heading());
    }

    // A merge source that repeats one document a million times is refused with a report that
    // stays small: the first records of the document are listed, the rest counted.
    void mergeOfAMillionEqualRecords_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("tarvik of a million empty records")
            << "empty.tarvik"
            << "~DIP~\r\n" + QByteArray("\r\n").repeated(Million);
        QTest::newRow("register of a million lines of separators")
            << "seps.diplom" << QByteArray(15, '\x0f').append("\r\n").repeated(Million);
    }
    void mergeOfAMillionEqualRecords()
    {
        QFETCH(QString, source);
        QFETCH(QByteArray, content);
        TempApp app;
        writeBytes(work(source), content);
        writeBytes(work("small.diplom"), heading() + smallRecord("12345") + "\r\n");

        const CliRun r = run(app.filesDir(), {"merge", "result", source, "small.diplom"});

        QVERIFY2(r.finished, "veritan-cli did not finish");
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.startsWith("Слишком много ошибок (более 100)\nПродолжение невозможно!!\n"),
                 qPrintable(r.err));
        QVERIFY(!QFile::exists(work("result.diplom")));
        const QByteArray report = readBytes(work("Error.txt"));
        QVERIFY2(report.size() < (16 << 20), QByteArray::number(report.size()).constData());
        QVERIFY(report.contains(cp1251::encode(u"  Ошибка № 102:\r\n")));
        QVERIFY(!report.contains(cp1251::encode(u"  Ошибка № 103:")));
        QVERIFY(report.contains(
            cp1251::encode(u"    и ещё записей с теми же типом, серией и номером: 999900\r\n")));
        QCOMPARE(readBytes(work(source)), content);
    }

    void millionInstitutions_data()
    {
        QTest::addColumn<bool>("oneInstitution");
        QTest::newRow("a million institutions") << false;
        QTest::newRow("one institution under a million names") << true;
    }
    void millionInstitutions()
    {
        QFETCH(bool, oneInstitution);
        TempApp app;
        QByteArray schools = cp1251::encode(u"<Классификатор учреждений образования>\r\n");
        schools.reserve(64 << 20);
        const QDate first(1991, 1, 1);
        const QByteArray name = cp1251::encode(u" Учреждение образования номер ");
        for (int k = 1; k <= Million; ++k) {
            // Id 1 keeps a name valid throughout, as the small record needs.
            const QDate from = first.addDays(k == 1 ? 0 : 1 + k % 30000);
            schools += QByteArray::number(k) + ' ' + QByteArray::number(oneInstitution ? 1 : k) +
                       ' ' + from.toString(u"dd.MM.yyyy").toLatin1() + name +
                       QByteArray::number(k) + "\r\n";
        }
        writeBytes(app.filesDir() + "/VUZSchools.xml", schools);
        writeBytes(work("small.diplom"), heading() + smallRecord("12345") + "\r\n");

        const CliRun r = run(app.filesDir(), {"open", "--rows", "small.diplom"});

        QVERIFY2(r.finished, "veritan-cli did not finish");
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.startsWith("Записей: 1\n"), qPrintable(r.out));
        // The record completed 2005; under one code its institution becomes the name in force
        // at its date of issue.
        const QString school = r.out.section(u'\t', -1);
        QVERIFY2(oneInstitution ? school.startsWith("Учреждение образования номер ")
                                : school == "Учреждение образования номер 1\n",
                 qPrintable(r.out));
        QCOMPARE(r.err, QString());
    }
};

QTEST_GUILESS_MAIN(HostileFilesTest)
#include "tst_hostile_files.moc"
