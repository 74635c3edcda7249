// The list's filter: which records each setting keeps (a text in all visible columns or in one,
// letter case ignored, names the list shows for stored numbers, the year of issue, type, level,
// institution, the records with findings, all of them together), the same rows however the
// records are cut among the threads, the choices it offers and how it describes itself.
#include "core/Parallel.h"
#include "io/Cp1251.h"
#include "list/ListFilter.h"
#include "list/RecordCells.h"
#include "register/DocumentRecord.h"
#include "support/Fixtures.h"

#include <QRandomGenerator>
#include <QTest>

#include <numeric>

using namespace veritan;
using namespace veritan::test;

namespace {

// Builds a stored line of sixteen fields in the register's order. The parameters don't follow that
// order: type comes before level here, but level is stored first. The first field repeats the
// surname, so a text found in the surname is found there too unless that column is left out.
QByteArray record(const QString& surname, const QString& name, const QString& issued,
                  const QString& type = u"0"_qs, const QString& level = u"0"_qs,
                  const QString& school = u"1"_qs, const QString& pasp = u"-"_qs)
{
    return recordLine({u"R-"_qs + surname, level, type, surname, name, u"Петрович"_qs, u"2000"_qs,
                       u"2005"_qs, issued, u"ВС"_qs, u"12345"_qs, pasp, u"Правоведение"_qs, u"-"_qs,
                       u"Юрист"_qs, school});
}

// 0 to 5, in register order.
const QList<QByteArray> lines{
    record(u"Иванов"_qs, u"Пётр"_qs, u"30.06.2005"_qs),
    record(u"Петров"_qs, u"Иван"_qs, u"30.06.2006"_qs, u"1"_qs, u"1"_qs),
    record(u"ИВАНЕНКО"_qs, u"Олег"_qs, u"31.02.2005"_qs, u"0"_qs, u"2"_qs, u"6"_qs),
    record(u"Сидоров"_qs, u"Олег"_qs, u"01.07.2005"_qs, u"-1"_qs, u"0"_qs, u"6"_qs, u"AB123"_qs),
    record(u"Кузнецов"_qs, u"Ян"_qs, u"15.01.2004"_qs, u"1"_qs, u"0"_qs, u"77"_qs),
    record(u"Ёлкин"_qs, u"Иван"_qs, u"15.01.2005"_qs),
};

std::vector<quint32> everyRecord(qsizetype n)
{
    std::vector<quint32> all(static_cast<size_t>(n));
    std::iota(all.begin(), all.end(), 0u);
    return all;
}

QList<int> toList(const std::vector<quint32>& rows)
{
    return QList<int>(rows.begin(), rows.end());
}

} // namespace

class ListFilterTest : public QObject
{
    Q_OBJECT

    TempApp app;
    // Set up from app, so it must be declared after it: members are initialised in the order of
    // their declaration.
    Classifiers classifiers = app.loadClassifiers();

private Q_SLOTS:
    void keeps_data()
    {
        QTest::addColumn<ListFilter>("filter");
        QTest::addColumn<QList<int>>("hidden"); // columns not shown in the list
        QTest::addColumn<QList<int>>("expected");

        // A column of -1 stands for all visible columns. The numbers expected in the rows below
        // are places in lines.
        const auto text = [](const QString& t, int column = -1) {
            ListFilter f;
            f.text = t;
            f.column = column;
            return f;
        };
        const QList<int> none;
        QTest::newRow("no filter") << ListFilter{} << none << QList{0, 1, 2, 3, 4, 5};
        // 0 and 2 match by surname, 1 and 5 by first name.
        QTest::newRow("text in any column, case ignored")
            << text(u"иван"_qs) << none << QList{0, 1, 2, 5};
        QTest::newRow("Ё is not Е") << text(u"елкин"_qs) << none << QList<int>{};
        QTest::newRow("ё in either case") << text(u"ёЛКИН"_qs) << none << QList{5};
        QTest::newRow("text in the surname only")
            << text(u"иван"_qs, Surname) << none << QList{0, 2};
        QTest::newRow("text in the first name only")
            << text(u"иван"_qs, FirstName) << none << QList{1, 5};
        // The first field repeats the surname, so it is hidden too; otherwise 0 and 2 would still
        // be found through it.
        QTest::newRow("a hidden column is not looked in")
            << text(u"иван"_qs) << QList{int(Surname), int(RegNum)} << QList{1, 5};
        QTest::newRow("a hidden column named is looked in")
            << text(u"иван"_qs, Surname) << QList{int(Surname)} << QList{0, 2};
        QTest::newRow("the name shown for a level") << text(u"бакалавр"_qs) << none << QList{1};
        QTest::newRow("the name shown for an institution")
            << text(u"приозёрный"_qs) << none << QList{2, 3};
        // Institution 77 is shown as this phrase. The type of record 3 is just as unknown, but it
        // is shown as its number, so that record isn't kept.
        QTest::newRow("an institution the classifier lacks")
            << text(u"нет в классификаторе"_qs) << none << QList{4};
        // The stored value is a dash, which the list shows as words; record 3 alone has a number
        // of its own.
        QTest::newRow("an unset personal number as shown")
            << text(u"не установлен"_qs, PersonalNumber) << none << QList{0, 1, 2, 4, 5};
        // Dropping the snowman on the way to the code page would leave иван and keep 0, 1, 2 and
        // 5. A stored record can't hold the character, so nothing may match.
        QTest::newRow("a character the code page lacks")
            << text(u"Иван☃"_qs) << none << QList<int>{};

        ListFilter year;
        year.year = 2005;
        // Record 2 is dated 31.02.2005: its last four digits say 2005, but the day doesn't exist.
        // Record 1 is of 2006 and 4 of 2004.
        QTest::newRow("year of issue, a date that is no date left out")
            << year << none << QList{0, 3, 5};
        ListFilter type;
        // The shown name is left empty because a choice matches by its stored value.
        type.docType = FilterChoice{"1", {}};
        QTest::newRow("document type") << type << none << QList{1, 4};
        ListFilter unknownType;
        unknownType.docType = FilterChoice{"-1", {}};
        QTest::newRow("a type the classifier lacks") << unknownType << none << QList{3};
        ListFilter level;
        level.level = FilterChoice{"2", {}};
        QTest::newRow("level") << level << none << QList{2};
        ListFilter school;
        school.school = FilterChoice{"6", {}};
        QTest::newRow("institution") << school << none << QList{2, 3};

        // The text leaves 2 and 3, institution 6 keeps both, and the year drops 2 for its
        // impossible date.
        ListFilter all = text(u"олег"_qs);
        all.year = 2005;
        all.school = FilterChoice{"6", {}};
        QTest::newRow("every setting at once") << all << none << QList{3};
    }
    void keeps()
    {
        QFETCH(ListFilter, filter);
        QFETCH(QList<int>, hidden);
        QFETCH(QList<int>, expected);
        const RecordCells cells(classifiers);
        std::vector<int> visible;
        for (int c = 0; c < FieldCount; ++c)
            if (!hidden.contains(c))
                visible.push_back(c);
        const FilterMatcher matcher(filter, cells, visible, {});
        QCOMPARE(toList(filteredRows(lines, everyRecord(lines.size()), matcher)), expected);
        // Only the row without a filter expects all six records and has no text, so it is the one
        // where isActive() must be false.
        QCOMPARE(filter.isActive(), expected.size() != lines.size() || !filter.text.isEmpty());
    }

    // A number stored where the list shows a name is not what the list shows.
    void storedNumbersUnderNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("column");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("a level's number under its name") << u"1"_qs << int(Level) << QList<int>{};
        // An unknown level is shown as its number, so 9 finds record 1. An unknown institution is
        // shown as a phrase instead, so a search for its number comes up empty.
        QTest::newRow("a level the classifier lacks, shown as stored")
            << u"9"_qs << int(Level) << QList{1};
        QTest::newRow("institution numbers under their names")
            << u"9"_qs << int(School) << QList<int>{};
        QTest::newRow("the same number in a column that shows it")
            << u"9"_qs << int(RegNum) << QList{1, 2};
    }
    void storedNumbersUnderNames()
    {
        QFETCH(QString, text);
        QFETCH(int, column);
        QFETCH(QList<int>, expected);
        const QList<QByteArray> stored{
            record(u"А1"_qs, u"Иван"_qs, u"30.06.2005"_qs, u"0"_qs, u"1"_qs, u"1"_qs),
            record(u"Б9"_qs, u"Иван"_qs, u"30.06.2005"_qs, u"0"_qs, u"9"_qs, u"9"_qs),
            record(u"В99"_qs, u"Иван"_qs, u"30.06.2005"_qs, u"0"_qs, u"0"_qs, u"99"_qs),
        };
        const RecordCells cells(classifiers);
        ListFilter filter;
        filter.text = text;
        filter.column = column;
        const FilterMatcher matcher(filter, cells, {}, {});
        QCOMPARE(toList(filteredRows(stored, everyRecord(stored.size()), matcher)), expected);
    }

    // The filter keeps a record exactly when a cell the list shows for it holds the text, for
    // lines of every shape: short, with separators in their last field, with names shown.
    void agreesWithTheCellsShown()
    {
        QList<QByteArray> shapes = lines;
        shapes.append(recordLine({u"0001"_qs, u"1"_qs, u"0"_qs}));
        // The institution's word stands as plain text in the surname field, and the line ends
        // there: it must be found where it is stored, without the help of the classifier.
        shapes.append(recordLine({u"Жук"_qs, u"9"_qs, {}, u"Приозёрный"_qs}));
        // Text behind the sixteenth separator, in the institution's field.
        shapes.append(lines.at(0) + FieldSeparator + cp1251::encode(u"лишнее"_qs) + FieldSeparator +
                      cp1251::encode(u"поле"_qs));
        shapes.append(QByteArray(FieldCount - 1, FieldSeparator));
        const RecordCells cells(classifiers);
        // Parts of shown names, numbers stored under such names, a dash that is stored but shown
        // as words, and the two words behind the last separator.
        const QStringList texts{u"иван"_qs,  u"1"_qs,          u"9"_qs,        u"не уст"_qs,
                                u"нет в"_qs, u"приозёрный"_qs, u"бакалавр"_qs, u"лишнее"_qs,
                                u"поле"_qs,  u"ж"_qs,          u"6"_qs,        u"-"_qs};
        const std::vector<std::vector<int>> columnSets{
            {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
            {Level, School},
            {PersonalNumber},
            {Surname, School}};
        for (const QString& text : texts)
            for (const std::vector<int>& columns : columnSets) {
                ListFilter filter;
                filter.text = text;
                const FilterMatcher matcher(filter, cells, columns, {});
                // The long way round serves as the measure: the visible cells are built as the
                // list shows them and searched for the lower-case text. The matcher has to give
                // the same answer from the stored line.
                const QByteArray needle = cp1251::toLower(cp1251::encode(text));
                for (qsizetype r = 0; r < shapes.size(); ++r) {
                    const RecordFieldViews f = splitRecordViews(shapes.at(r));
                    bool shown = false;
                    for (const int c : columns)
                        shown = shown || cp1251::containsFolded(cells.cell(f, c), needle);
                    QVERIFY2(matcher.matches(quint32(r), shapes.at(r)) == shown,
                             qPrintable(text + u" in record "_qs + QString::number(r)));
                }
            }
    }

    void displayOrderIsKept()
    {
        const RecordCells cells(classifiers);
        ListFilter filter;
        filter.text = u"иван"_qs;
        const std::vector<int> visible{Surname, FirstName};
        const FilterMatcher matcher(filter, cells, visible, {});
        // The rows go in backwards and come out backwards: the filter drops 4 and 3 and leaves the
        // others in the order they stood in.
        const std::vector<quint32> order{5, 4, 3, 2, 1, 0};
        QCOMPARE(toList(filteredRows(lines, order, matcher)), (QList{5, 2, 1, 0}));
    }

    void recordsWithFindings()
    {
        const RecordCells cells(classifiers);
        ListFilter filter;
        filter.onlyWithFindings = true;
        // Marks of an earlier check: records 1 and 3; records 4 and 5 came after it.
        const std::vector<quint8> marks{0, 1, 0, 1};
        // marks has four entries for six records. A record beyond its end hasn't been checked, so
        // nothing says it is without findings and it is kept; 0 and 2 were checked, have none and
        // are dropped.
        const FilterMatcher matcher(filter, cells, std::vector<int>{Surname}, marks);
        QCOMPARE(toList(filteredRows(lines, everyRecord(lines.size()), matcher)),
                 (QList{1, 3, 4, 5}));
        filter.year = 2005;
        // Of 1, 3, 4 and 5 the year leaves 3 and 5: an unchecked record still has to pass the
        // other settings.
        const FilterMatcher both(filter, cells, std::vector<int>{Surname}, marks);
        QCOMPARE(toList(filteredRows(lines, everyRecord(lines.size()), both)), (QList{3, 5}));
    }

    void sameRowsHoweverCut_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("pieceSize");
        QTest::newRow("one thread") << 1 << 0;
        QTest::newRow("four threads, a record a piece") << 4 << 1;
        QTest::newRow("three threads, seven a piece") << 3 << 7;
    }
    void sameRowsHoweverCut()
    {
        QFETCH(int, threads);
        QFETCH(int, pieceSize);
        QList<QByteArray> many;
        for (int i = 0; i < 300; ++i)
            many.append(lines.at(i % lines.size()));
        std::vector<quint32> order = everyRecord(many.size());
        // With a shuffled order, rows returned in ascending order or as the threads finish would
        // fail. The expected rows are taken from the same shuffled order, so the random draw
        // doesn't change the outcome.
        std::shuffle(order.begin(), order.end(), *QRandomGenerator::global());
        const RecordCells cells(classifiers);
        ListFilter filter;
        filter.text = u"олег"_qs;
        const FilterMatcher matcher(filter, cells, std::vector<int>{FirstName}, {});
        std::vector<quint32> expected;
        // Record i repeats lines.at(i % 6), and Олег is the first name in 2 and 3, which makes a
        // hundred rows of the 300.
        for (const quint32 r : order)
            if (r % 6 == 2 || r % 6 == 3)
                expected.push_back(r);
        // Has to stand before the call it is to act on and have a name: an unnamed object would be
        // gone at the end of its own statement.
        const ParallelScope scope(threads, pieceSize);
        QCOMPARE(filteredRows(many, order, matcher), expected);
    }

    void choicesOfTheRegister()
    {
        const RecordCells cells(classifiers);
        const FilterChoices choices = filterChoices(lines, cells);
        QCOMPARE(choices.years, (std::vector<int>{2004, 2005, 2006}));
        QStringList types;
        for (const FilterChoice& c : choices.docTypes)
            types.append(QString::fromLatin1(c.value) + u'=' + c.shown);
        // Type -1 isn't in the classifier and is offered under its own number, while institution
        // 77 below is offered under the phrase. The dereferences need types 0 and 1 in the
        // fixture's classifier.
        QCOMPARE(types, (QStringList{u"-1=-1"_qs, u"0="_qs + *classifiers.docTypeName(0),
                                     u"1="_qs + *classifiers.docTypeName(1)}));
        QStringList schools;
        for (const FilterChoice& c : choices.schools)
            schools.append(QString::fromLatin1(c.value) + u'=' + c.shown);
        QCOMPARE(schools, (QStringList{u"1="_qs + classifiers.SchoolNameById(1),
                                       u"6="_qs + classifiers.SchoolNameById(6),
                                       u"77=Нет в классификаторе."_qs}));
    }

    // A stored value is chosen as it is stored: "07" is not "7", and comes after the numbers.
    void choicesAsStored()
    {
        const QList<QByteArray> stored{
            record(u"А"_qs, u"Иван"_qs, u"30.06.2005"_qs, u"0"_qs, u"0"_qs, u"07"_qs),
            record(u"Б"_qs, u"Иван"_qs, u"30.06.2005"_qs, u"0"_qs, u"0"_qs, u"7"_qs),
            record(u"В"_qs, u"Иван"_qs, u"30.06.2005"_qs, u"0"_qs, u"0"_qs, u"+7"_qs),
            record(u"Г"_qs, u"Иван"_qs, u"30.06.2005"_qs, u"0"_qs, u"0"_qs, u"10"_qs),
        };
        const RecordCells cells(classifiers);
        QList<QByteArray> values;
        for (const FilterChoice& c : filterChoices(stored, cells).schools)
            values.append(c.value);
        // Plain numbers come first, by size and not by digits, so 7 stands before 10. +7 and 07
        // aren't written as a plain number would be, so they follow in byte order, + before 0.
        QCOMPARE(values, (QList<QByteArray>{"7", "10", "+7", "07"}));
        ListFilter filter;
        filter.school = FilterChoice{"07", {}};
        const FilterMatcher matcher(filter, cells, {}, {});
        QCOMPARE(toList(filteredRows(stored, everyRecord(stored.size()), matcher)), QList{0});
    }

    // A register of more institutions than the list offers gives the first of them, whatever
    // order they stand in and however the records are cut.
    void choicesAreTheFirstValuesHoweverCut_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("pieceSize");
        QTest::newRow("one thread") << 1 << 0;
        // With thirteen records a piece, no piece sees more than thirteen institutions, so what
        // the pieces find has to be merged before the list is cut to its length.
        QTest::newRow("five threads, thirteen a piece") << 5 << 13;
    }
    void choicesAreTheFirstValuesHoweverCut()
    {
        QFETCH(int, threads);
        QFETCH(int, pieceSize);
        const int n = FilterChoices::MaxChoices + 100;
        QList<QByteArray> many;
        // Counted from the highest down, so the values to be offered stand at the far end;
        // stopping after the first MaxChoices values met would keep the wrong ones.
        for (int i = n; i >= 1; --i)
            many.append(record(u"Иванов"_qs, u"Иван"_qs, u"30.06.2005"_qs, u"0"_qs, u"0"_qs,
                               QString::number(i)));
        // Not a number, so it sorts behind the others and has to fall off the end.
        many.append(record(u"Иванов"_qs, u"Иван"_qs, u"30.06.2005"_qs, u"0"_qs, u"0"_qs, u"x"_qs));
        const RecordCells cells(classifiers);
        const ParallelScope scope(threads, pieceSize);
        const FilterChoices choices = filterChoices(many, cells);
        QCOMPARE(choices.schools.size(), FilterChoices::MaxChoices);
        for (int k = 0; k < FilterChoices::MaxChoices; ++k)
            QCOMPARE(choices.schools.at(k).value, QByteArray::number(k + 1));
    }

    void narrowing_data()
    {
        QTest::addColumn<ListFilter>("earlier");
        QTest::addColumn<ListFilter>("later");
        QTest::addColumn<bool>("narrows");
        const auto text = [](const QString& t, int column = -1) {
            ListFilter f;
            f.text = t;
            f.column = column;
            return f;
        };
        QTest::newRow("a letter more") << text(u"Ив"_qs) << text(u"Ива"_qs) << true;
        QTest::newRow("a letter before, in another case")
            << text(u"ва"_qs) << text(u"ИВА"_qs) << true;
        QTest::newRow("a letter less") << text(u"Ива"_qs) << text(u"Ив"_qs) << false;
        QTest::newRow("another letter") << text(u"Ива"_qs) << text(u"Ивб"_qs) << false;
        // A column that is named is looked in even when hidden, so the later filter could keep a
        // record whose surname the earlier one never looked at.
        QTest::newRow("another column") << text(u"Ив"_qs) << text(u"Ива"_qs, Surname) << false;
        QTest::newRow("no filter before") << ListFilter{} << text(u"Ив"_qs) << false;
        ListFilter year = text(u"Ив"_qs);
        year.year = 2005;
        // False promises nothing. The added year can in fact only drop more records, but narrows()
        // still says no, as it does after an empty filter.
        QTest::newRow("a year chosen besides") << text(u"Ив"_qs) << year << false;
        ListFilter yearOnly;
        yearOnly.year = 2005;
        // The year is the same in both and the earlier text is empty, so the text is the only
        // change: 0, 3 and 5 come down to 0 and 5.
        QTest::newRow("a text added to a year") << yearOnly << year << true;
    }
    void narrowing()
    {
        QFETCH(ListFilter, earlier);
        QFETCH(ListFilter, later);
        QFETCH(bool, narrows);
        QCOMPARE(later.narrows(earlier), narrows);
        if (!narrows)
            return;
        // What it claims: the later filter keeps no record the earlier one drops.
        const RecordCells cells(classifiers);
        const std::vector<int> visible{RegNum, Surname, FirstName};
        const FilterMatcher before(earlier, cells, visible, {});
        const FilterMatcher after(later, cells, visible, {});
        // This is what a true answer allows: filtering the rows already kept must give the same as
        // filtering them all. For Ив and then Ива both ways give 0, 1, 2 and 5.
        const std::vector<quint32> kept = filteredRows(lines, everyRecord(lines.size()), before);
        QCOMPARE(filteredRows(lines, kept, after),
                 filteredRows(lines, everyRecord(lines.size()), after));
    }

    void describesItself()
    {
        ListFilter f;
        QCOMPARE(f.description(), QString());
        f.text = u"Иван"_qs;
        QCOMPARE(f.description(), u"«Иван» во всех столбцах"_qs);
        f.column = Surname;
        f.year = 2005;
        // The description uses the shown name and not the stored 1, so here, unlike in the
        // matching tests, it has to be filled in. Level and institution stay unset and leave no
        // trace in the text.
        f.docType = FilterChoice{"1", u"Дубликат диплома"_qs};
        f.onlyWithFindings = true;
        QCOMPARE(f.description(), u"«Иван» в столбце «Фамилия»; год выдачи 2005; документ "
                                  u"«Дубликат диплома»; только записи с замечаниями"_qs);
    }
};

QTEST_GUILESS_MAIN(ListFilterTest)
#include "tst_list_filter.moc"
