// The rows of the document list: sorted order, single-row changes between two reloads, and the
// conversion of file filters for the open dialogs.
#include "list/ListOrder.h"
#include "app/ui/QtOperator.h"
#include "app/ui/RegisterModel.h"
#include "register/RegisterState.h"
#include "support/Fixtures.h"

#include <QTest>

using namespace veritan;
using namespace veritan::test;

namespace {

// Builds a record line of sixteen fields, the register number first and the patronymic sixth.
// Columns 0 and 5 of the model show these two, so a test can tell which record stands in a row.
QByteArray withPatronymic(const QString& regNum, const QString& o)
{
    return recordLine({regNum, u"0"_qs, u"0"_qs, u"Ф"_qs, u"И"_qs, o, u"2000"_qs, u"2005"_qs,
                       u"30.06.2005"_qs, u"ВС"_qs, regNum, u"-"_qs, u"-"_qs, u"-"_qs, u"-"_qs,
                       u"1"_qs});
}

// Members are built in the order of their declaration, and it matters: the classifiers are loaded
// through app, and model is given both state and classifiers, so it comes last.
struct Register
{
    TempApp app;
    Classifiers classifiers = app.loadClassifiers();
    RegisterState state;
    RegisterModel model{state, classifiers};

    explicit Register(const QStringList& patronymics)
    {
        // Each record carries its own index as register number, so shown(0) reads as the order of
        // the records.
        for (qsizetype i = 0; i < patronymics.size(); ++i)
            state.records.append(withPatronymic(QString::number(i), patronymics.at(i)));
        // The records went straight into the state, so the model has to be told to read them.
        model.reload();
    }
    QStringList shown(int column = 5) const
    {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            out.append(model.index(r, column).data().toString());
        return out;
    }
};

} // namespace

class RegisterModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsByPatronymicWithTiesInRegisterOrder()
    {
        // Ёсипович comes before Ефимович because Ё and Е count as equal at first and с precedes ф;
        // an order by code points would put Ё before А.
        Register r(
            {u"Петрович"_qs, u"Ёсипович"_qs, u"Антонович"_qs, u"Петрович"_qs, u"Ефимович"_qs});
        // Ё and Е differ only where the rest of the texts is equal.
        QCOMPARE(r.shown(), (QStringList{u"Антонович"_qs, u"Ёсипович"_qs, u"Ефимович"_qs,
                                         u"Петрович"_qs, u"Петрович"_qs}));
        QCOMPARE(r.shown(0), (QStringList{u"2"_qs, u"1"_qs, u"4"_qs, u"0"_qs, u"3"_qs}));
        r.model.sort(5, Qt::DescendingOrder);
        // Descending order reverses the texts but not the ties: records 0 and 3 keep register
        // order. The ascending rows read backwards would give 3, 0, 4, 1, 2 instead.
        QCOMPARE(r.shown(0), (QStringList{u"0"_qs, u"3"_qs, u"4"_qs, u"1"_qs, u"2"_qs}));
    }

    // Many distinct texts are ordered through the places of their characters or through sort
    // keys, few through direct comparison, numbers and dates by their bytes: each way must give
    // the locale's order.
    void distinctTextsInLocaleOrder_data()
    {
        // The number of names is the count of syllables raised to length: 16, 144, 64 and 216 for
        // the four rows.
        QTest::addColumn<QStringList>("syllables");
        QTest::addColumn<int>("length");
        QTest::newRow("few letters") << QStringList{u"ё"_qs, u"е"_qs, u"Ж"_qs, u"а"_qs} << 2;
        QTest::newRow("many letters, digits, Latin")
            << QStringList{u"ё"_qs, u"е"_qs, u"ж"_qs, u"а"_qs, u"Я"_qs, u"б"_qs,
                           u"Е"_qs, u"э"_qs, u"ю"_qs, u"z"_qs, u"1"_qs, u"-"_qs}
            << 2;
        QTest::newRow("upper-case letters, digits, Latin")
            << QStringList{u"Я"_qs, u"Б"_qs, u"Е"_qs, u"А"_qs, u"Ж"_qs, u"1"_qs, u"-"_qs, u"Z"_qs}
            << 2;
        QTest::newRow("numbers and dates")
            << QStringList{u"0"_qs, u"1"_qs, u"9"_qs, u"."_qs, u"10"_qs, u"30.06."_qs} << 3;
    }
    void distinctTextsInLocaleOrder()
    {
        QFETCH(QStringList, syllables);
        QFETCH(int, length);
        // The list starts with one empty text because each round extends the names it finds: with
        // 4 syllables it grows from 1 to 4 to 16.
        QStringList names{QString()};
        for (int k = 0; k < length; ++k) {
            QStringList longer;
            for (const QString& n : names)
                for (const QString& s : syllables)
                    longer.append(n + s);
            names = longer;
        }
        Register r(names);
        const QStringList shown = r.shown();
        const QCollator collator = listCollator();
        // Comparing neighbours is enough for the whole order. Equal ones are allowed, as syllables
        // can join to the same text: 1, 0, 10 and 10, 1, 0 both give 1010.
        for (qsizetype k = 1; k < shown.size(); ++k)
            QVERIFY2(collator.compare(shown.at(k - 1), shown.at(k)) <= 0,
                     qPrintable(shown.at(k - 1) + u" > "_qs + shown.at(k)));
        QCOMPARE(shown.size(), names.size());
    }

    void rowChanges_data()
    {
        // The digit at the end of a change is the index of the record concerned; append needs
        // none, since the new record gets index 3.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("text");      // patronymic of the appended or changed record
        QTest::addColumn<QStringList>("shown"); // patronymics of the rows afterwards
        QTest::addColumn<QStringList>("regNums");
        // Records 0, 1, 2 with Б, Г, Д, shown in that order.
        QTest::newRow("appended between")
            << u"append"_qs << u"В"_qs << QStringList{u"Б"_qs, u"В"_qs, u"Г"_qs, u"Д"_qs}
            << QStringList{u"0"_qs, u"3"_qs, u"1"_qs, u"2"_qs};
        QTest::newRow("appended after its equal")
            << u"append"_qs << u"Г"_qs << QStringList{u"Б"_qs, u"Г"_qs, u"Г"_qs, u"Д"_qs}
            << QStringList{u"0"_qs, u"1"_qs, u"3"_qs, u"2"_qs};
        QTest::newRow("changed moves down")
            << u"change0"_qs << u"Я"_qs << QStringList{u"Г"_qs, u"Д"_qs, u"Я"_qs}
            << QStringList{u"1"_qs, u"2"_qs, u"0"_qs};
        QTest::newRow("changed stays")
            << u"change0"_qs << u"А"_qs << QStringList{u"А"_qs, u"Г"_qs, u"Д"_qs}
            << QStringList{u"0"_qs, u"1"_qs, u"2"_qs};
        QTest::newRow("changed moves up")
            << u"change2"_qs << u"А"_qs << QStringList{u"А"_qs, u"Б"_qs, u"Г"_qs}
            << QStringList{u"2"_qs, u"0"_qs, u"1"_qs};
        // Register numbers belong to the records, so 1 and 2 stay although the records now have
        // the indexes 0 and 1.
        QTest::newRow("removed, later records move up")
            << u"remove0"_qs << QString() << QStringList{u"Г"_qs, u"Д"_qs}
            << QStringList{u"1"_qs, u"2"_qs};
    }
    void rowChanges()
    {
        QFETCH(QString, change);
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, regNums);
        Register r({u"Б"_qs, u"Г"_qs, u"Д"_qs});
        // The focused record stays focused whatever moves.
        const QPersistentModelIndex focus = r.model.index(r.model.rowOfRecord(1), 0);
        // The list is edited first and the model told afterwards, because the call passes just an
        // index and not the new text.
        QList<QByteArray>& lines = r.state.records;
        qsizetype focusedAfter = 1;
        if (change == u"append") {
            lines.append(withPatronymic(u"3"_qs, text));
            r.model.recordAppended(3);
        } else if (change.startsWith(u"change")) {
            const int k = change.back().digitValue();
            lines[k] = withPatronymic(QString::number(k), text);
            r.model.recordChanged(k);
        } else {
            lines.removeFirst();
            r.model.recordRemoved(0);
            // Removing record 0 shifts the focused record from index 1 to 0.
            focusedAfter = 0;
        }
        QCOMPARE(r.shown(), shown);
        QCOMPARE(r.shown(0), regNums);
        // A model reset would invalidate the persistent index, so a change must not be carried out
        // as one.
        QVERIFY(focus.isValid());
        QCOMPARE(r.model.recordAt(focus.row()), focusedAfter);
        // Every row links to a record of its own.
        QStringList linked;
        for (int row = 0; row < r.model.rowCount(); ++row)
            linked.append(QString::number(r.model.recordAt(row)));
        // Sorting as texts agrees with the order of numbers here, as the indexes have one digit. A
        // row linked twice, or to an index that no longer exists, shows up as a difference.
        linked.sort();
        QStringList expected;
        for (int k = 0; k < lines.size(); ++k)
            expected.append(QString::number(k));
        QCOMPARE(linked, expected);
    }

    void cellsAreNotEditable()
    {
        Register r({u"Б"_qs});
        const QModelIndex cell = r.model.index(0, 5);
        // The flag only guides views, so setData is tried as well, and the stored line must stay
        // the same byte for byte.
        QVERIFY(!(r.model.flags(cell) & Qt::ItemIsEditable));
        QVERIFY(!r.model.setData(cell, u"Х"_qs));
        QCOMPARE(r.state.records.first(), withPatronymic(u"0"_qs, u"Б"_qs));
    }

    void fileFilter_data()
    {
        // The input alternates between a description and its patterns, split by bars, with
        // semicolons between patterns. The Qt form puts patterns in brackets, separated by blanks,
        // and joins entries with two semicolons.
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("qt");
        QTest::newRow("open dialog") << u"Веритан|*.diplom|Файлы XML|*.xml"_qs
                                     << u"Веритан (*.diplom);;Файлы XML (*.xml)"_qs;
        QTest::newRow("several patterns") << u"Все|*.diplom;*.xml"_qs << u"Все (*.diplom *.xml)"_qs;
        QTest::newRow("single entry")
            << u"Старый формат|*.tarvik"_qs << u"Старый формат (*.tarvik)"_qs;
    }
    void fileFilter()
    {
        QFETCH(QString, filter);
        QFETCH(QString, qt);
        QCOMPARE(QtOperator::qtFileFilter(filter), qt);
    }
};

QTEST_MAIN(RegisterModelTest)
#include "tst_gui_register_model.moc"
