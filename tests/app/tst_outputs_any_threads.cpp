// The work spread over the cores gives the same outputs as one thread: the XML export, the
// reading of an exported file, the statistics report, the merge result and its duplicate
// report, with chunks small enough that a small register makes many of them.
#include "core/Parallel.h"
#include "core/Progress.h"
#include "merge/MergeCommand.h"
#include "merge/RegisterMerge.h"
#include "io/Cp1251.h"
#include "exchange/ExchangeElementReader.h"
#include "exchange/ExchangeLayoutReader.h"
#include "exchange/ExchangeRecordSink.h"
#include "register/RegisterState.h"
#include "exchange/XmlExchange.h"
#include "stats/StatisticReport.h"
#include "support/Fixtures.h"
#include "support/ScriptedOperator.h"
#include "support/SmallClassifiers.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace veritan;
using namespace veritan::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int ManyThreads = 8;

// Records of every kind the outputs treat apart: types and institutions the classifiers know
// or lack, texts with markup characters, years and specialities that repeat now and then.
QList<QByteArray> registerFixture(int count)
{
    const QStringList types{u"0"_s, u"1"_s, u"2"_s, u"17"_s};
    const QStringList schools{u"1"_s, u"5"_s, u"7"_s, u"99"_s, u"abc"_s};
    const QStringList specs{u"Экономика"_s, u"Право & <суд>"_s, u"Физика"_s};
    QList<QByteArray> lines;
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i + 1);
        lines.append(
            recordLine({n + (i % 11 == 0 ? u"\"a\""_s : QString()), QString::number(i % 3),
                        types.at((i * 7) % types.size()), u"Фамилия"_s + n, u"Имя"_s, u"Отчество"_s,
                        u"2001"_s, QString::number(2005 + (i * 5) % 7), u"30.06.2009"_s, u"АБ"_s,
                        QString::number(1000000 + i), i % 4 == 0 ? u"-"_s : u"4220778A034PB2"_s,
                        specs.at((i / 3) % specs.size()), u""_s, u"Экономист"_s,
                        schools.at((i / 2) % schools.size())}));
    }
    return lines;
}

struct Written
{
    QString fault;
    QByteArray bytes;
    bool operator==(const Written&) const = default;
};

Written exported(const QList<QByteArray>& lines, const Classifiers& c, int threads,
                 qsizetype perChunk)
{
    const ParallelScope scope(threads, perChunk);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    Written w;
    w.fault = writeExchangeFile(out, lines, c);
    w.bytes = out.data();
    return w;
}

struct ReadBack
{
    bool read = false;
    QList<QByteArray> lines;
    QStringList warnings;
    bool operator==(const ReadBack&) const = default;
};

ReadBack readLayout(const QString& path, const Classifiers& c, int threads, qsizetype partBytes)
{
    const ParallelScope scope(threads, partBytes);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    RecordSink sink(c);
    ReadBack r;
    r.read = readExportLayout(file, sink);
    r.lines = sink.lines;
    r.warnings = sink.warnings;
    return r;
}

} // namespace

class OutputsAnyThreadsTest : public QObject
{
    Q_OBJECT

    Classifiers m_small = smallClassifiers();
    QTemporaryDir m_dir;

private Q_SLOTS:
    void exportIsTheSame_data()
    {
        QTest::addColumn<int>("faultyRecord"); // -1: none
        QTest::addColumn<qsizetype>("perChunk");
        for (const qsizetype perChunk : {1, 7, 64})
            QTest::addRow("every record exported, chunks of %d", int(perChunk)) << -1 << perChunk;
        QTest::newRow("control character in a later chunk") << 150 << qsizetype(7);
        QTest::newRow("control character in the first record") << 0 << qsizetype(7);
    }
    void exportIsTheSame()
    {
        QFETCH(int, faultyRecord);
        QFETCH(qsizetype, perChunk);
        QList<QByteArray> lines = registerFixture(300);
        if (faultyRecord >= 0)
            lines[faultyRecord].replace(cp1251::encode(u"Имя"_s), cp1251::encode(u"И\x01мя"_s));
        // One chunk on one thread is the export written record after record.
        const Written sequential = exported(lines, m_small, 1, lines.size());
        const Written oneThread = exported(lines, m_small, 1, perChunk);
        const Written manyThreads = exported(lines, m_small, ManyThreads, perChunk);

        QCOMPARE(oneThread, sequential);
        QCOMPARE(manyThreads, sequential);
        if (faultyRecord >= 0) {
            QVERIFY2(sequential.fault.startsWith(u"запись "_s + QString::number(faultyRecord + 1) +
                                                 u", поле I"_s),
                     qPrintable(sequential.fault));
            // The records before the faulty one are written whole, nothing after them.
            QVERIFY(
                sequential.bytes.endsWith(faultyRecord == 0 ? "<diploms>\r\n" : "  </diplom>\r\n"));
        } else {
            QVERIFY(sequential.fault.isEmpty());
        }
    }

    void readingTheExportIsTheSame_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<bool>("layout"); // whether the fast reader reads the file at all
        QTest::newRow("as exported") << QByteArray() << QByteArray() << true;
        QTest::newRow("names the classifiers lack")
            << cp1251::encode(u"<Level>высшее/бакалавр</Level>"_s)
            << cp1251::encode(u"<Level>Неизвестный</Level>"_s) << true;
        QTest::newRow("a comment between documents, far into the file")
            << QByteArray("  <diplom RegNum=\"250\">")
            << QByteArray("<!-- x -->\r\n  <diplom RegNum=\"250\">") << false;
    }
    void readingTheExportIsTheSame()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(bool, layout);
        QByteArray bytes = exported(registerFixture(300), m_small, 0, 64).bytes;
        if (!from.isEmpty())
            bytes.replace(from, to);
        const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + u".xml");
        writeBytes(path, bytes);

        const ReadBack whole = readLayout(path, m_small, 1, bytes.size());
        QCOMPARE(whole.read, layout);
        for (const qsizetype partBytes : {1, 500, 5000}) {
            for (const int threads : {1, ManyThreads}) {
                const ReadBack parts = readLayout(path, m_small, threads, partBytes);
                QCOMPARE(parts.read, whole.read);
                if (layout) {
                    QCOMPARE(parts.lines, whole.lines);
                    QCOMPARE(parts.warnings, whole.warnings);
                }
            }
        }
        if (!layout)
            return;
        // The general reader gives the same lines and warnings.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        RecordSink general(m_small);
        QCOMPARE(readExchangeElements(path, file, [&](const XmlDocument& d) { general.add(d); }),
                 QString());
        QCOMPARE(whole.lines, general.lines);
        QCOMPARE(whole.warnings, general.warnings);
        QCOMPARE(whole.lines.size(), 300);
    }

    void statisticsAreTheSame()
    {
        RegisterState state;
        state.fileName = u"/data/vuz.diplom"_s;
        state.records = registerFixture(500);
        const QDateTime madeAt(QDate(2010, 3, 5), QTime(9, 7));
        NullProgress progress;
        const auto report = [&](int threads, qsizetype perChunk) {
            const ParallelScope scope(threads, perChunk);
            return statisticReportContent(state, m_small, madeAt, progress);
        };
        const QByteArray sequential = report(1, state.records.size());
        // 0: the chunks the report makes of itself.
        for (const qsizetype perChunk : {qsizetype(0), qsizetype(1), qsizetype(3), qsizetype(64)})
            for (const int threads : {1, ManyThreads})
                QCOMPARE(report(threads, perChunk), sequential);
        QVERIFY(sequential.contains(cp1251::encode(u"Всего записей: 500"_s)));
    }

    void mergeIsTheSame_data()
    {
        QTest::addColumn<bool>("duplicates");
        QTest::addColumn<bool>("brokenOff");
        QTest::newRow("merged") << false << false;
        QTest::newRow("duplicates reported") << true << false;
        QTest::newRow("older file broken off") << false << true;
    }
    // The sources are cut into pieces down to one line each: the result, the report, the
    // messages and the questions stay those of one thread with whole files.
    void mergeIsTheSame()
    {
        QFETCH(bool, duplicates);
        QFETCH(bool, brokenOff);
        TempApp app;
        const Classifiers classifiers = app.loadClassifiers();
        QTemporaryDir work;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work.path()));
        // Six registers of disjoint numbers, one repeating a document of another when asked,
        // with lines that end in LF only or in a lone CR, empty lines, a line of "<" text, a
        // byte-order mark and a last line without its end: all that a piece may begin or end
        // with.
        QStringList sources;
        const QList<QByteArray> all = registerFixture(600);
        for (int s = 0; s < 6; ++s) {
            QList<QByteArray> part = all.mid(s * 100, 100);
            if (duplicates && s == 4)
                part.append(all.at(30));
            QByteArray bytes = s == 3 ? QByteArray("\xEF\xBB\xBF") : QByteArray();
            for (int i = 0; i < part.size(); ++i) {
                bytes += part.at(i);
                if (s == 3 && i == part.size() - 1)
                    break;
                bytes += s == 1 ? "\n" : s == 2 && i % 7 == 3 ? "\r" : "\r\n";
                if (s == 5 && i % 10 == 0)
                    bytes += i % 20 == 0 ? "\r\n" : "<text\x0F>\r\n";
            }
            sources.append(work.filePath(u"s%1.diplom"_s.arg(s)));
            writeBytes(sources.last(), bytes);
        }
        // An older file with two institutions the classifier lacks, the second first met after
        // an empty line (a record of its own); breaking off there leaves its later records out.
        QStringList legacy{u"~VUZ~"_s,
                           joinedFields({u"1"_s, u"Нет такого"_s}),
                           joinedFields({u"2"_s, u"И такого нет"_s}),
                           u"~SPEC~"_s,
                           joinedFields({u"1"_s, u"Право"_s}),
                           u"~DIP~"_s};
        for (int i = 0; i < 50; ++i) {
            if (i == 30)
                legacy.append(QString());
            legacy.append(joinedFields({QString::number(i), u"Диплом с отличием"_s, u"Петров"_s,
                                        u"Пётр"_s, u"Петрович"_s, u"1999"_s, u"2004"_s,
                                        u"30.06.2004"_s, u"ЛЛ"_s, QString::number(500 + i),
                                        i < 30 ? u"1"_s : u"2"_s, u"1"_s, u"1"_s, u"1"_s}));
        }
        sources.insert(2, work.filePath(u"old.tarvik"_s));
        writeCp1251Lines(sources.at(2), legacy);

        struct Outcome
        {
            MergeOutcome outcome;
            QByteArray result;
            QByteArray report;
            QStringList messages;
            QStringList questions;
            bool operator==(const Outcome&) const = default;
        };
        auto run = [&](int threads, qsizetype pieceBytes) {
            const ParallelScope scope(threads, pieceBytes);
            QFile::remove(work.filePath(u"out.diplom"_s));
            QFile::remove(work.filePath(u"Error.txt"_s));
            ScriptedOperator op;
            op.correctionAnswers.enqueue(5);
            op.correctionAnswers.enqueue(6);
            op.correctionAnswers.enqueue(brokenOff ? std::nullopt : std::optional<int>(7));
            NullProgress progress;
            Outcome o;
            o.outcome = mergeChosenFiles(classifiers, op, progress, sources, u"out"_s);
            o.result = readBytes(work.filePath(u"out.diplom"_s));
            o.report = readBytes(work.filePath(u"Error.txt"_s));
            o.messages = op.messages;
            for (const SchoolCorrectionRequest& r : std::as_const(op.corrections))
                o.questions.append(r.oldName);
            return o;
        };
        const Outcome one = run(1, 0);
        struct Cut
        {
            int threads;
            qsizetype pieceBytes;
        };
        for (const Cut cut : {Cut{1, 1}, Cut{ManyThreads, 0}, Cut{ManyThreads, 1},
                              Cut{ManyThreads, 97}, Cut{ManyThreads, 1000}}) {
            const Outcome many = run(cut.threads, cut.pieceBytes);
            if (!(many == one))
                qWarning("%d threads, pieces of %lld bytes", cut.threads,
                         static_cast<long long>(cut.pieceBytes));
            QCOMPARE(many.outcome, one.outcome);
            QCOMPARE(many.result, one.result);
            QCOMPARE(many.report, one.report);
            QCOMPARE(many.messages, one.messages);
            QCOMPARE(many.questions, one.questions);
        }
        QDir::setCurrent(before);

        QCOMPARE(one.outcome, duplicates ? MergeOutcome::Duplicates : MergeOutcome::Merged);
        if (duplicates) {
            QVERIFY(one.report.contains(cp1251::encode(u"Имеются дубликаты записей"_s)));
            QVERIFY(one.questions.isEmpty());
            return;
        }
        // The records of the registers with CR LF line ends and nothing else, those of the older
        // file between them, up to where the operator broke off.
        const auto joined = [](const QList<QByteArray>& lines) {
            QByteArray bytes;
            for (const QByteArray& line : lines)
                bytes += line + "\r\n";
            return bytes;
        };
        const QByteArray front = joined(all.mid(0, 200));
        const QByteArray back = joined(all.mid(200));
        QVERIFY(one.result.startsWith(front));
        QVERIFY(one.result.endsWith(back));
        const QByteArray older =
            one.result.sliced(front.size(), one.result.size() - front.size() - back.size());
        QCOMPARE(older.count("\r\n"), brokenOff ? 31 : 51);
        QCOMPARE(one.questions, QStringList({u"Нет такого"_s, QString(), u"И такого нет"_s}));
    }
};

QTEST_GUILESS_MAIN(OutputsAnyThreadsTest)
#include "tst_outputs_any_threads.moc"
