// The merge and the legacy import of veritan-cli, run as a separate process.
#include "io/Cp1251.h"
#include "register/RegisterFile.h"
#include "support/CliRunner.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace veritan;
using namespace veritan::test;
using namespace Qt::StringLiterals;

namespace {

// Builds one record line in the older format. num goes into both the first field ("R1") and the
// tenth (the document number) while the series stays А, so two lines with the same num are
// duplicates by series and number. vuzKey is a key of the ~VUZ~ section, not a classifier number.
QString legacyLine(const QString& num, const QString& vuzKey)
{
    return joinedFields({u"R"_s + num, u"Диплом"_s, u"Петров"_s, u"Пётр"_s, u"Петрович"_s,
                         u"1999"_s, u"2004"_s, u"30.06.2004"_s, u"А"_s, num, vuzKey, u"1"_s, u"1"_s,
                         u"1"_s});
}

// The default older source. Key 1 names an institution that is matched without a question; key 2
// carries a name the classifier lacks, so the second record raises the question that --school
// answers. Its position matters: the first record has already been taken when the question comes
// up.
QStringList tarvik()
{
    return {u"~VUZ~"_s,
            joinedFields({u"1"_s, u"Лесногорский институт экономики и права"_s}),
            joinedFields({u"2"_s, u"Старое имя"_s}),
            u"~DIP~"_s,
            legacyLine(u"1"_s, u"1"_s),
            legacyLine(u"2"_s, u"2"_s)};
}

} // namespace

// Every slot starts the program through cli() and judges it by exit code, output streams and the
// files left behind. The temporary application m_app is shared by all slots, so init() has to put
// its files back to a known state.
class MergeCliTest : public QObject
{
    Q_OBJECT

    TempApp m_app;

    CliRun cli(const QStringList& args) { return runCli(m_app.filesDir(), m_app.appDir(), args); }
    // Reads a saved register back as decoded text. The heading is not among these lines, so the
    // size of the list is the number of records and index 0 is the first record.
    QStringList lines(const QString& name)
    {
        QStringList out;
        for (const QByteArray& l : readRegisterFile(m_app.path(name)).lines)
            out.append(cp1251::decode(l));
        return out;
    }

    // The question of the older file's misspelt name, answered with --school.
    static QString oldNameAnswered()
    {
        return u"Название учреждения \"Старое имя\" (дата выдачи 30.06.2004) не найдено в "
               u"классификаторе: Заменить на 6\n"_s;
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row. Results left by
    // an earlier run have to go, because later checks rest on a file's presence or absence.
    void init()
    {
        for (const QString& name :
             {u"out.diplom"_s, u"old.diplom"_s, u"old.tarvik.temp"_s, u"Error.txt"_s})
            QFile::remove(m_app.path(name));
        // Written anew each time because importReportSurvivesTheSave() puts other content under
        // the same name.
        writeCp1251Lines(m_app.path(u"old.tarvik"_s), tarvik());
        // A single record, so in a full merge it stands at index 0 and the two older records
        // follow at 1 and 2.
        writeBytes(m_app.path(u"a.diplom"_s), recordLine({u"X"_s, u"0"_s, u"3"_s}) + "\r\n");
    }

    void mergeWithAnswer()
    {
        // The result comes first and without its extension: "out" becomes out.diplom. The sources
        // follow in the order in which their records are to appear.
        const CliRun r = cli({u"merge"_s, u"--school"_s, u"Старое имя=6"_s, u"out"_s, u"a.diplom"_s,
                              u"old.tarvik"_s});
        QCOMPARE(r.exitCode, 0);
        // The merge tells of the question it answered and nothing else when it succeeds; the
        // script gets the result's name.
        QCOMPARE(r.out, m_app.path(u"out.diplom"_s) + u'\n');
        QCOMPARE(r.err, oldNameAnswered());
        const QStringList merged = lines(u"out.diplom"_s);
        QCOMPARE(merged.size(), 3);
        // The literal is split after \x0F because a hex escape takes in every hex digit that
        // follows: "\x0F8" would be one character. The last field is the institution's number,
        // here the one found by name without a question.
        QVERIFY(merged.at(1).endsWith(u"\x0F"
                                      "8"_s));
        // The number given with --school, in place of the older file's key 2.
        QVERIFY(merged.at(2).endsWith(u"\x0F"
                                      "6"_s));
    }

    void mergeWithoutAnswerStopsThatSource()
    {
        // An unanswered question does not fail the merge: the exit code stays 0, and stderr tells
        // what was left out.
        const CliRun r = cli({u"merge"_s, u"out"_s, u"a.diplom"_s, u"old.tarvik"_s});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.startsWith(u"Название учреждения \"Старое имя\" (дата выдачи 30.06.2004) "
                                  u"не найдено в классификаторе: Прервать"_s),
                 qPrintable(r.err));
        // Which file was cut short, and the report that says so.
        QVERIFY2(r.err.contains(m_app.path(u"old.tarvik"_s) + u"\" объединен не полностью"_s),
                 qPrintable(r.err));
        QVERIFY2(r.err.endsWith(u"Отчет об объединении: "_s + m_app.path(u"Error.txt"_s) + u'\n'),
                 qPrintable(r.err));
        // The record of a.diplom and the first of old.tarvik: what was read before the stop is
        // kept.
        QCOMPARE(lines(u"out.diplom"_s).size(), 2);
    }

    void mergeRefusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("duplicates") << QStringList{u"out"_s, u"a.diplom"_s, u"a.diplom"_s};
        // The result name "a" stands for a.diplom, which is also listed as a source.
        QTest::newRow("result is a source") << QStringList{u"a"_s, u"a.diplom"_s, u"old.tarvik"_s};
    }
    void mergeRefusals()
    {
        QFETCH(QStringList, args);
        // A refusal gives exit code 1, a message on stderr and an empty stdout, so a script
        // reading stdout never takes a result name from a failed run.
        const CliRun r = cli(QStringList{u"merge"_s} + args);
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QString());
        QVERIFY(!r.err.isEmpty());
        QVERIFY(!QFile::exists(m_app.path(u"out.diplom"_s)));
    }

    void importThenSave()
    {
        // The import takes the source alone and derives the result's name from it: old.tarvik
        // gives old.diplom.
        const CliRun r = cli({u"import"_s, u"--school"_s, u"Старое имя=6"_s, u"old.tarvik"_s});
        QCOMPARE(r.exitCode, 0);
        // The record count and the path go to stdout; the answered question and the notice of
        // saving go to stderr.
        QCOMPARE(r.out, u"Записей: 2\n"_s + m_app.path(u"old.diplom"_s) + u'\n');
        QCOMPARE(r.err, oldNameAnswered() + u"Файл \""_s + m_app.path(u"old.diplom"_s) +
                            u"\" сохранен\n"_s);
        // Checked on the raw bytes because lines() does not return the heading.
        QVERIFY(readBytes(m_app.path(u"old.diplom"_s))
                    .startsWith(QByteArray(cp1251::encode(registerHeading()) + "\r\n")));
        QCOMPARE(lines(u"old.diplom"_s).size(), 2);
        QVERIFY(QFile::exists(m_app.path(u"old.tarvik.temp"_s)));
    }

    void importReportSurvivesTheSave_data()
    {
        QTest::addColumn<QString>("secondKey");  // the institution of the repeated document
        QTest::addColumn<QString>("saveReport"); // what the save's own report adds
        // Two institutions: the save, which counts the institution, finds no duplicate.
        QTest::newRow("save finds none") << u"2"_s << QString();
        QTest::newRow("save finds its own")
            << u"1"_s
            << u"\r\nОбнаружены записи о документах с одинаковой серией и номером.\r\n"
               u"Диплом о высшем образовании, серия: А, номер: 1\r\n"_s;
    }
    // Both the import and the save report duplicates into Error.txt, and the save must add to the
    // import's text, not replace it. The import's check disregards the institution, so its report
    // is expected in both rows.
    void importReportSurvivesTheSave()
    {
        QFETCH(QString, secondKey);
        QFETCH(QString, saveReport);
        // Both records have number 1 and differ at most in the institution's key. Both names are
        // in the classifier, so no --school is needed.
        writeCp1251Lines(m_app.path(u"old.tarvik"_s),
                         {u"~VUZ~"_s,
                          joinedFields({u"1"_s, u"Лесногорский институт экономики и права"_s}),
                          joinedFields({u"2"_s, u"Приозёрный политехнический университет"_s}),
                          u"~DIP~"_s, legacyLine(u"1"_s, u"1"_s), legacyLine(u"1"_s, secondKey)});
        const CliRun r = cli({u"import"_s, u"old.tarvik"_s});
        QCOMPARE(r.exitCode, 0);
        // The file has CR LF line ends, while the same text on stderr is expected with plain LF.
        const QString importReport =
            u"Обнаружены дубликаты\r\nДиплом о высшем образовании, серия: А, номер: 1\r\n"_s;
        // Printed before the save, as the window shows it.
        QVERIFY2(r.err.startsWith(u"Отчет о дубликатах: "_s + m_app.path(u"Error.txt"_s) +
                                  u"\nОбнаружены дубликаты\n"
                                  u"Диплом о высшем образовании, серия: А, номер: 1\n"_s),
                 qPrintable(r.err));
        QCOMPARE(r.out, u"Записей: 2\n"_s + m_app.path(u"old.diplom"_s) + u'\n');
        // Compared whole, so the order of the two reports and the absence of anything further are
        // checked too. With keys 1 and 2 saveReport is empty and the import's text must stand
        // alone.
        QCOMPARE(cp1251::decode(readBytes(m_app.path(u"Error.txt"_s))), importReport + saveReport);
    }

    // The window offers only institutions of the classifier; an answer naming a number the
    // classifier lacks would put records under no institution, so nothing is written.
    void answerOutsideTheClassifierIsRefused_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("answer");
        QTest::newRow("merge, a number no institution has") << u"merge"_s << u"Старое имя=999"_s;
        QTest::newRow("merge, a negative number") << u"merge"_s << u"Старое имя=-1"_s;
        QTest::newRow("import, a number no institution has") << u"import"_s << u"Старое имя=999"_s;
        QTest::newRow("import, a negative number") << u"import"_s << u"Старое имя=-1"_s;
    }
    void answerOutsideTheClassifierIsRefused()
    {
        QFETCH(QString, command);
        QFETCH(QString, answer);
        // The merge needs a result name before its sources; the import has no such argument.
        const QStringList files = command == u"merge"
                                      ? QStringList{u"out"_s, u"a.diplom"_s, u"old.tarvik"_s}
                                      : QStringList{u"old.tarvik"_s};
        // Kept to show at the end that the refused command left its source byte for byte as it
        // was.
        const QByteArray before = readBytes(m_app.path(u"old.tarvik"_s));
        const CliRun r = cli(QStringList{command, u"--school"_s, answer} + files);
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QString());
        // What follows the last equals sign: "Старое имя=-1" gives "-1", sign included, as the
        // message must quote it.
        const QString id = answer.mid(answer.lastIndexOf(u'=') + 1);
        QCOMPARE(r.err, u"Неверный ответ \""_s + answer +
                            u"\": в классификаторе нет учреждения с кодом "_s + id + u'\n');
        // Both possible results are checked whichever command ran.
        QVERIFY(!QFile::exists(m_app.path(u"out.diplom"_s)));
        QVERIFY(!QFile::exists(m_app.path(u"old.diplom"_s)));
        QCOMPARE(readBytes(m_app.path(u"old.tarvik"_s)), before);
    }

    // Unlike the merge, which keeps what it has and exits with 0, the import gives up altogether:
    // exit code 1, no old.diplom, and the source still under its own name.
    void importWithoutAnswerIsAbandoned()
    {
        const CliRun r = cli({u"import"_s, u"old.tarvik"_s});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.err.contains(u"Старое имя"_s));
        QVERIFY(!QFile::exists(m_app.path(u"old.diplom"_s)));
        QVERIFY(QFile::exists(m_app.path(u"old.tarvik"_s)));
    }
};

// Creates a QCoreApplication, so the test runs without a display. The moc file is included below
// because the Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(MergeCliTest)
#include "tst_merge_cli.moc"
