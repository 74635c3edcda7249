// Lookups on the classifiers: institution names and periods over time, the name in force at a
// date, positions of levels and types by name, number or legacy name.
// The case tables use plain UTF-8 literals.
#undef QT_NO_CAST_FROM_ASCII

#include "reference/Classifiers.h"
#include "io/DateText.h"

#include <QTest>

using namespace veritan;

namespace {

// Keeps the tables short; the text goes through parseDateText, in the form DD.MM.YYYY.
QDate d(const char* text)
{
    return parseDateText(QByteArrayView(text));
}

// Code 5: one institution under three names. Code 8: two names valid from the same day.
// Id 30 and the name "Тёзка" occur twice, to show that the first record wins. Code 9: names
// listed out of date order, two of them of the same day, one valid only after 01.01.2100.
Classifiers institutions()
{
    Classifiers c;
    // The fields are id, institution code, first day of validity and name. Several records with
    // one code are one institution under successive names; the id stands for a single name.
    c.schools = {
        {1, 1, d("01.09.1991"), QStringLiteral("Университет")},
        {5, 5, d("01.09.1995"), QStringLiteral("Политехнический институт")},
        {6, 5, d("01.07.2003"), QStringLiteral("Политехнический университет")},
        {7, 5, d("01.01.2010"), QStringLiteral("Технический университет")},
        {20, 8, d("01.01.2000"), QStringLiteral("Первое имя")},
        {21, 8, d("01.01.2000"), QStringLiteral("Второе имя того же дня")},
        {30, 30, d("01.01.2000"), QStringLiteral("Первая запись id 30")},
        {30, 31, d("01.01.2005"), QStringLiteral("Вторая запись id 30")},
        {40, 40, d("01.01.2000"), QStringLiteral("Тёзка")},
        {41, 41, d("01.01.2001"), QStringLiteral("Тёзка")},
        {50, 9, d("01.01.2010"), QStringLiteral("Четвёртое имя")},
        {51, 9, d("01.01.2000"), QStringLiteral("Первое имя кода 9")},
        {52, 9, d("01.01.2005"), QStringLiteral("Третье имя")},
        {53, 9, d("01.01.2000"), QStringLiteral("Второе имя того же дня кода 9")},
        {54, 9, d("01.01.2150"), QStringLiteral("Имя после 2100 года")},
    };
    // The first and third level share a name, so a lookup by name has two candidates and must give
    // position 0.
    c.levels = {{1, QStringLiteral("высшее")},
                         {2, QStringLiteral("среднее")},
                         {3, QStringLiteral("высшее")}};
    // The lookups need the tables built here. Every test fills the lists first and calls this
    // before its first lookup; records changed afterwards would need another call.
    c.rebuildIndexes();
    return c;
}

// Ids are position + 1, so a lookup that returned the id instead of the position would be off by
// one and fail.
Classifiers withTypes(const QStringList& names)
{
    Classifiers c;
    for (qsizetype i = 0; i < names.size(); ++i)
        c.docTypes.append({int(i + 1), names.at(i)});
    c.rebuildIndexes();
    return c;
}

} // namespace

// The tests build their classifiers in memory and read no files. Most results are positions or
// ids, with -1 or an empty value for no match; DocTypeIndexOf differs and answers 0.
class ClassifierLookupsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A period runs from the record's own date to the next strictly later date under the same
    // code. Without such a date, or when it lies after 01.01.2100, the end is 01.01.2100.
    void schoolPeriod_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::newRow("earliest name ends where the next begins")
            << 5 << d("01.09.1995") << d("01.07.2003");
        QTest::newRow("middle name") << 6 << d("01.07.2003") << d("01.01.2010");
        QTest::newRow("latest name is open") << 7 << d("01.01.2010") << d("01.01.2100");
        QTest::newRow("single name") << 1 << d("01.09.1991") << d("01.01.2100");
        // Ids 20 and 21 begin on the same day. Taking the next record instead of the next later
        // date would give a period of no length.
        QTest::newRow("a name of the same day does not end the period")
            << 20 << d("01.01.2000") << d("01.01.2100");
        // The second record with id 30 begins in 2005 under another code; its date must not
        // appear.
        QTest::newRow("equal ids: the first record") << 30 << d("01.01.2000") << d("01.01.2100");
        // Code 9 is listed as 2010, 2000, 2005, 2000, 2150. After 2000 the nearest later date is
        // 2005, though 2010 comes first in the file.
        QTest::newRow("out of file order: the next later date ends it")
            << 51 << d("01.01.2000") << d("01.01.2005");
        QTest::newRow("out of file order: the second of the same day")
            << 53 << d("01.01.2000") << d("01.01.2005");
        QTest::newRow("out of file order: a middle name")
            << 52 << d("01.01.2005") << d("01.01.2010");
        // The next later date is 2150, but the end is held at 2100.
        QTest::newRow("a name after 2100 does not end a period")
            << 50 << d("01.01.2010") << d("01.01.2100");
        // The limit applies even to a name that begins after it, so here the end lies before the
        // beginning.
        QTest::newRow("a name after 2100 ends at 2100") << 54 << d("01.01.2150") << d("01.01.2100");
    }
    void schoolPeriod()
    {
        QFETCH(int, id);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        const auto period = institutions().SchoolPeriod(id);
        // An unknown id gives an empty result, so this must hold before the fields are read.
        QVERIFY(period);
        QCOMPARE(period->from, from);
        QCOMPARE(period->to, to);
    }

    void schoolPeriodOfUnknownId() { QVERIFY(!institutions().SchoolPeriod(99)); }

    // The id only selects the institution. The answer is the record under the same code with the
    // latest date strictly before the given one, or -1 if there is none.
    void schoolIdAtDate_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("expected");
        QTest::newRow("the day before the new name") << 6 << d("30.06.2003") << 5;
        // The date must be later than the first day of the name: on 01.07.2003 id 5 still counts,
        // and id 6 from 02.07.2003.
        QTest::newRow("the day the new name begins does not count yet")
            << 6 << d("01.07.2003") << 5;
        QTest::newRow("the day after") << 5 << d("02.07.2003") << 6;
        QTest::newRow("the latest name") << 5 << d("01.06.2015") << 7;
        // 01.09.1995 is the first day of the earliest name, and since that day does not count,
        // nothing is in force.
        QTest::newRow("before every name") << 6 << d("01.09.1995") << -1;
        // The question is asked with id 21 but answered with 20: of two names that begin on one
        // day, the one listed first wins.
        QTest::newRow("equal dates: the first in file order") << 21 << d("02.01.2000") << 20;
        QTest::newRow("out of file order: same day, the first in file order")
            << 50 << d("02.01.2000") << 51;
        QTest::newRow("out of file order: a middle name") << 51 << d("01.06.2007") << 52;
        QTest::newRow("out of file order: the name listed first") << 53 << d("02.01.2011") << 50;
        QTest::newRow("out of file order: before every name") << 52 << d("01.01.2000") << -1;
        // The 2100 limit belongs to periods only; here the name from 2150 is found.
        QTest::newRow("after 2100") << 50 << d("01.01.2200") << 54;
        QTest::newRow("unknown id") << 99 << d("01.01.2005") << -1;
        QTest::newRow("no date") << 6 << QDate() << -1;
    }
    void schoolIdAtDate()
    {
        QFETCH(int, id);
        QFETCH(QDate, date);
        QFETCH(int, expected);
        QCOMPARE(institutions().SchoolIdAtDate(id, date), expected);
    }

    // One institution under hundreds of thousands of names, listed newest first: building the
    // tables and the lookups stay within the test's time limit.
    void manyNamesOfOneInstitution()
    {
        constexpr int Count = 300000;
        const QDate first = d("01.01.1900");
        Classifiers c;
        c.schools.reserve(Count);
        // Record k gets id k + 1 and day k / 2, so two names share each day. All have one code, so
        // work that grew with the square of the names under a code would take too long.
        for (int k = Count - 1; k >= 0; --k)
            c.schools.append({k + 1, 1, first.addDays(k / 2), QString::number(k)});
        c.rebuildIndexes();
        // Ids 2k+1 and 2k+2 share a day; the file lists 2k+2 first.
        const auto period = c.SchoolPeriod(1001);
        // Id 1001 has k = 1000 and so begins on day 500; the other name of that day is passed over
        // and the period ends on day 501.
        QVERIFY(period);
        QCOMPARE(period->from, first.addDays(500));
        QCOMPARE(period->to, first.addDays(501));
        // The latest day before day 1000 is 999, shared by ids 1999 and 2000, and 2000 is listed
        // first. Id 7 serves only to select the institution.
        QCOMPARE(c.SchoolIdAtDate(7, first.addDays(1000)), 2000);
        QCOMPARE(c.SchoolIdAtDate(7, first), -1);
        // The last names begin on day 149999, far before the date asked for; of ids 299999 and
        // 300000 the file lists the higher one first.
        QCOMPARE(c.SchoolIdAtDate(1, first.addDays(Count)), Count);
    }

    void schoolNames()
    {
        const Classifiers c = institutions();
        QCOMPARE(c.SchoolNameById(6), QStringLiteral("Политехнический университет"));
        QCOMPARE(c.SchoolNameById(30), QStringLiteral("Первая запись id 30"));
        // An unknown id gives this text and not an empty string, so a caller cannot tell a miss by
        // testing for emptiness.
        QCOMPARE(c.SchoolNameById(99), QStringLiteral("Нет в классификаторе."));
        QCOMPARE(c.SchoolNameById(-1), QStringLiteral("Нет в классификаторе."));
        QCOMPARE(c.SchoolIdByName(QStringLiteral("Тёзка")), 40);
        QCOMPARE(c.SchoolIdByName(QStringLiteral("тёзка")), -1);  // letter case counts
        QCOMPARE(c.SchoolIdByName(QStringLiteral("Тёзка ")), -1); // and blanks
        // Levels are found by position, counted from 0: the level with id 1 is at 0.
        QCOMPARE(c.LevelIndexByName(QStringLiteral("высшее")), 0);
        QCOMPARE(c.LevelIndexByName(QStringLiteral("среднее")), 1);
        QCOMPARE(c.LevelIndexByName(QStringLiteral("нет такого")), -1);
    }

    // The name of an existing type comes first; then numbers up to 20 and the legacy names are
    // tried. What matches nothing gives 0, which is also the position of the first type.
    void docTypeIndexOf_data()
    {
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        const QStringList sample{"Диплом", "Дубликат диплома", "Диплом с отличием",
                                 "Диплом бакалавра"};
        QTest::newRow("by name") << sample << "Диплом бакалавра" << 3;
        QTest::newRow("by number when no type has that name") << sample << "3" << 3;
        // The sample has four types, yet 20 is returned as it is: the result may lie beyond the
        // list, and a caller must check it before using it as an index.
        QTest::newRow("numbers beyond the classifier") << sample << "20" << 20;
        QTest::newRow("21 is no number it knows") << sample << "21" << 0;
        // The type named "3" is at position 5, and that position wins over reading the text as a
        // number.
        QTest::newRow("a name equal to a number wins")
            << QStringList{"А", "Б", "В", "Г", "Д", "3"} << "3" << 5;
        QTest::newRow("legacy name Диплом магистра") << sample << "Диплом магистра" << 10;
        QTest::newRow("legacy name Диплом аспиранта") << sample << "Диплом аспиранта" << 8;
        // The name is found in the list, at 0, before its legacy meaning is considered.
        QTest::newRow("legacy name Дубликат диплома, also a type")
            << QStringList{"Дубликат диплома"} << "Дубликат диплома" << 0;
        // Legacy names need no classifier: with no types at all the fixed number 2 is still
        // returned.
        QTest::newRow("legacy name Диплом с отличием on an empty classifier")
            << QStringList{} << "Диплом с отличием" << 2;
        // Position 1 and not the legacy number 10, because the list has a type of that name.
        QTest::newRow("an existing type of a legacy name wins")
            << QStringList{"Диплом", "Диплом магистра"} << "Диплом магистра" << 1;
        QTest::newRow("unknown") << sample << "Справка" << 0;
        QTest::newRow("empty") << sample << "" << 0;
        QTest::newRow("equal names: the first") << QStringList{"X", "Y", "Y"} << "Y" << 1;
    }
    void docTypeIndexOf()
    {
        QFETCH(QStringList, types);
        QFETCH(QString, text);
        QFETCH(int, expected);
        const Classifiers c = withTypes(types);
        QCOMPARE(c.DocTypeIndexOf(text), expected);
    }

    void docTypeNames()
    {
        const Classifiers c =
            withTypes({QStringLiteral("Диплом"), QStringLiteral("Дубликат диплома")});
        QCOMPARE(c.DocTypeNameOf(QStringLiteral("1")), QStringLiteral("Дубликат диплома"));
        // The legacy name gives 10, but the list has two types, so the name comes back empty.
        QCOMPARE(c.DocTypeNameOf(QStringLiteral("Диплом магистра")), QString()); // beyond the end
        QCOMPARE(c.DocTypeIndexByName(QStringLiteral("Диплом")), 0);
        // Unlike DocTypeIndexOf, this lookup compares names only: "1" is not read as a number, and
        // a miss is -1 and not 0.
        QCOMPARE(c.DocTypeIndexByName(QStringLiteral("1")), -1);
        QVERIFY(c.isDuplicateType(1));
        QVERIFY(!c.isDuplicateType(0));
        // Positions past the end and below zero are accepted and answered with false, and
        // docTypeName gives an empty result for them.
        QVERIFY(!c.isDuplicateType(2));
        QVERIFY(!c.isDuplicateType(-1));
        QVERIFY(!c.docTypeName(2));
        QVERIFY(!c.docTypeName(-1));
    }
};

// No GUI is needed for lookups in memory, so the tests run on a core application.
QTEST_GUILESS_MAIN(ClassifierLookupsTest)
#include "tst_classifier_lookups.moc"
