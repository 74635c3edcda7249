// A register read, rebuilt, cleaned and saved on one thread and on several: the records, the
// key index, the duplicate report "Error.txt" and the saved file come out the same, byte for
// byte. The register is large enough to be cut into many pieces.
#undef QT_NO_CAST_FROM_ASCII

#include "list/ListOrder.h"
#include "list/RecordCells.h"
#include "core/Parallel.h"
#include "io/Cp1251.h"
#include "io/DateText.h"
#include "register/RegisterFile.h"
#include "support/RegisterSession.h"

#include <QCollatorSortKey>
#include <QFile>
#include <QHash>
#include <QTest>

#include <numeric>

using namespace veritan;
using namespace veritan::test;

namespace {

// Code 5 is one institution: id 5 from 01.09.1995, renamed to id 6 on 01.07.2003.
Classifiers renamingClassifiers()
{
    Classifiers c;
    c.levels = {{1, "высшее/специалист"}};
    c.docTypes = {{1, "Диплом"}, {2, "Дубликат диплома"}};
    c.schools = {
        {1, 1, parseDateText(QStringView(u"01.09.1991")), "Университет"},
        {5, 5, parseDateText(QStringView(u"01.09.1995")), "Политехнический институт"},
        {6, 5, parseDateText(QStringView(u"01.07.2003")), "Политехнический университет"},
    };
    c.rebuildIndexes();
    return c;
}

// About 13 MB: records whose institution the rebuild renames, records the clean-up changes,
// short lines, lines beginning with "<", and documents that repeat across the register.
QByteArray largeRegister()
{
    QByteArray bytes = cp1251::encode(registerHeading()) + "\r\n";
    const QStringList surnames{"Иванов", " Петров", "Сидоров  ", "Кузнецова", "Смирнов!"};
    constexpr int Records = 120000;
    for (int i = 0; i < Records; ++i) {
        if (i % 997 == 0) {
            bytes += "<" + QByteArray::number(i) + "\r\n";
            continue;
        }
        if (i % 101 == 0) {
            bytes +=
                cp1251::encode(joinedFields({QString::number(i), "0", "0", "Краткая"})) + "\r\n";
            continue;
        }
        const bool early = i % 3 == 0;
        const QString school = i % 7 == 0 ? "1" : (early ? "6" : "5");
        // Numbers repeat after 90000 records: documents that appear twice.
        bytes +=
            recordLine(
                {QString::number(i), "1", i % 11 == 0 ? "1" : "0", surnames.at(i % surnames.size()),
                 "Иван", "Иванович", early ? "1997" : "1999", early ? "2002" : "2004",
                 early ? "30.06.2002" : "01.07.2004", "АБ", QString::number(100000 + i % 90000),
                 "-", "ФИЗИКА , ТЕОРИЯ", "-", "инженер:физик", school}) +
            "\r\n";
    }
    return bytes;
}

struct Outputs
{
    QList<QByteArray> openedLines;
    QByteArray reportAfterOpen;
    qsizetype keys = 0;
    QByteArray saved;
    QByteArray reportAfterSave;
    QStringList messages;
};

Outputs runWith(int workers, const QByteArray& bytes)
{
    const ParallelScope threads(workers);
    Outputs out;
    RegisterSession s;
    s.classifiers = renamingClassifiers();
    if (!s.openWith("large.diplom", bytes))
        return out;
    // Deep copies: the lines refer into the mapped file, which the session takes with it.
    for (const QByteArray& line : std::as_const(s.state.records))
        out.openedLines.append(QByteArray(line.constData(), line.size()));
    out.reportAfterOpen = readBytes(s.app.path("Error.txt"));
    out.keys = s.state.keyIndex.size();
    if (!s.commands.saveFile())
        return out;
    out.saved = readBytes(s.app.path("large.diplom"));
    out.reportAfterSave = readBytes(s.app.path("Error.txt"));
    out.messages = s.op.messages;
    out.messages.replaceInStrings(s.app.appDir(), "APP");
    return out;
}

// 200000 records whose series are one to three of syllables, picked at random: many distinct
// short texts, each repeated now and then.
QList<QByteArray> seriesRegister(const QStringList& syllables)
{
    QList<QByteArray> lines;
    quint32 random = 2012;
    const auto below = [&](int n) {
        random = random * 1103515245u + 12345u;
        return int((random >> 8) % quint32(n));
    };
    for (int i = 0; i < 200000; ++i) {
        QString series;
        for (int k = below(3); k >= 0; --k)
            series += syllables.at(below(int(syllables.size())));
        lines.append(
            recordLine({QString::number(i), "1", "0", "Иванов", "Иван", "Иванович", "1999", "2004",
                        "01.07.2004", series, QString::number(i), "-", "-", "-", "-", "1"}));
    }
    return lines;
}

std::vector<quint32> sortedOn(int threads, const QList<QByteArray>& lines, const RecordCells& cells,
                              int column, Qt::SortOrder order)
{
    const ParallelScope scope(threads);
    return sortedRecords(lines, cells, column, order);
}

// The order the list must show: the records sorted by the collation keys of their texts, equal
// texts in register order.
std::vector<quint32> collatedOrder(const QList<QByteArray>& lines, const RecordCells& cells,
                                   int column, Qt::SortOrder order)
{
    const QCollator collator = listCollator();
    QHash<QByteArray, qsizetype> keyOf;
    std::vector<QCollatorSortKey> keys;
    std::vector<qsizetype> keyOfRecord;
    for (const QByteArray& line : lines) {
        const QByteArray text = cells.bytes(line, column);
        auto it = keyOf.constFind(text);
        if (it == keyOf.cend()) {
            it = keyOf.insert(text, qsizetype(keys.size()));
            keys.push_back(collator.sortKey(cp1251::decode(text)));
        }
        keyOfRecord.push_back(*it);
    }
    std::vector<quint32> records(size_t(lines.size()));
    std::iota(records.begin(), records.end(), quint32(0));
    std::stable_sort(records.begin(), records.end(), [&](quint32 a, quint32 b) {
        const int c = keys[size_t(keyOfRecord[a])].compare(keys[size_t(keyOfRecord[b])]);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    return records;
}

} // namespace

class RegisterThreadsTest : public QObject
{
    Q_OBJECT

    QByteArray m_bytes = largeRegister();
    Outputs m_single;

private Q_SLOTS:
    void initTestCase()
    {
        m_single = runWith(1, m_bytes);
        // The register exercises what it is meant to.
        QVERIFY(m_single.openedLines.size() > 100000);
        QVERIFY(m_single.reportAfterOpen.size() > 1000);
        QVERIFY(m_single.saved.size() > m_bytes.size() / 2);
        QVERIFY(m_single.saved != m_bytes);
    }
    void sameOnEveryNumberOfThreads_data()
    {
        QTest::addColumn<int>("workers");
        QTest::newRow("one per core") << 0;
        QTest::newRow("two") << 2;
        QTest::newRow("seven") << 7;
    }
    void sameOnEveryNumberOfThreads()
    {
        QFETCH(int, workers);
        const Outputs many = runWith(workers, m_bytes);
        QCOMPARE(many.openedLines.size(), m_single.openedLines.size());
        QVERIFY(many.openedLines == m_single.openedLines);
        QVERIFY(many.reportAfterOpen == m_single.reportAfterOpen);
        QCOMPARE(many.keys, m_single.keys);
        QVERIFY(many.saved == m_single.saved);
        QVERIFY(many.reportAfterSave == m_single.reportAfterSave);
        QCOMPARE(many.messages, m_single.messages);
    }

    // The command line's reading commands leave the key index to be counted when first used;
    // the list and the report are those of a full open, and so are the keys, once counted.
    void openForReadingCountsKeysLater()
    {
        RegisterSession s;
        s.classifiers = renamingClassifiers();
        writeBytes(s.app.path("large.diplom"), m_bytes);
        QVERIFY(s.commands.openPath(s.app.path("large.diplom"), RegisterAccess::Read,
                                    RegisterCommands::AfterOpen::RedrawForReading));
        QCOMPARE(s.state.records.size(), m_single.openedLines.size());
        QVERIFY(s.state.records == m_single.openedLines);
        QVERIFY(readBytes(s.app.path("Error.txt")) == m_single.reportAfterOpen);
        QVERIFY(!s.state.keyIndex.isValid());
        s.state.keyIndex.ensureBuilt(s.state.records);
        QCOMPARE(s.state.keyIndex.size(), m_single.keys);
    }

    // The list's order by every column, both ways, on one thread and on seven: the collator's.
    void listOrderOnEveryNumberOfThreads()
    {
        const Classifiers classifiers = renamingClassifiers();
        const RecordCells cells(classifiers);
        const QList<QByteArray>& lines = m_single.openedLines;
        for (int column = 0; column < FieldCount; ++column)
            for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                const std::vector<quint32> one = sortedOn(1, lines, cells, column, order);
                const std::vector<quint32> seven = sortedOn(7, lines, cells, column, order);
                QVERIFY2(one == seven, qPrintable(QString::number(column)));
                QVERIFY2(one == collatedOrder(lines, cells, column, order),
                         qPrintable(QString::number(column)));
            }
    }

    // Short texts of many distinct ones are ordered by the places of their characters where
    // the collator agrees, through collation keys where letter case, Ё or marks weigh less
    // than the letters: either way the order is the collator's, on one thread and on seven.
    void seriesInCollatorOrder_data()
    {
        QTest::addColumn<QStringList>("syllables");
        QTest::newRow("upper-case Cyrillic")
            << QStringList{"А", "Б", "В", "Г", "Д", "Е", "Ж", "Э", "Ю", "Я", "ИК", "Щ", "ЧШ"};
        QTest::newRow("letter case, Ё and Е")
            << QStringList{"а", "А", "е", "Е", "ё", "Ё", "б", "Б", "я", "Я", "ъ", "ь"};
        QTest::newRow("Latin, digits, blank, hyphen")
            << QStringList{"A", "b", "Z", "0", "9", " ", "-", "Ж", "I", "V", "X", "№"};
    }
    void seriesInCollatorOrder()
    {
        QFETCH(QStringList, syllables);
        const QList<QByteArray> lines = seriesRegister(syllables);
        const Classifiers classifiers = renamingClassifiers();
        const RecordCells cells(classifiers);
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            const std::vector<quint32> expected = collatedOrder(lines, cells, DocSeries, order);
            QVERIFY(sortedOn(1, lines, cells, DocSeries, order) == expected);
            QVERIFY(sortedOn(7, lines, cells, DocSeries, order) == expected);
        }
    }
};

QTEST_GUILESS_MAIN(RegisterThreadsTest)
#include "tst_register_threads.moc"
