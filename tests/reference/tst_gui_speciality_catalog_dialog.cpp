// The speciality catalogue dialog on real widgets, over the small classifier workbook: choosing
// specialities and specializations, hand-made codes, and what OK and Cancel leave in spec.xml.
#include "io/Cp1251.h"
#include "reference/SpecCatalogFile.h"
#include "reference/ui/SpecialityCatalogDialog.h"
#include "support/Fixtures.h"
#include "support/ScriptedOperator.h"

#include <QAbstractItemModel>
#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <memory>

using namespace veritan;
using namespace veritan::test;

namespace {

// A private data folder and one dialog for a test function. A test first prepares the files under
// the temporary folder, then calls open(), then drives the widgets through choose() and click(),
// and last compares the model, the recorded operator calls and the bytes on disk. The helpers that
// touch widgets go through form, which is null until open() has run.
struct Fixture
{
    Fixture()
    {
        // QFile::copy creates no folders, so Files has to exist before the workbook is copied. The
        // constructor puts no spec.xml there; a test that needs a catalogue writes one itself.
        QDir().mkpath(filesDir());
        QFile::copy(testDataPath(QStringLiteral("reference/spec_small.xls")),
                    location().path(QStringLiteral("spec.xls")));
    }
    QString filesDir() const { return QDir(dir.path()).filePath(QStringLiteral("Files")); }
    SettingsLocation location() const { return SettingsLocation(dir.path(), filesDir()); }
    QString catalogPath() const { return location().path(QStringLiteral("spec.xml")); }

    // Builds and shows the dialog on the files as they are at this moment, so spec.xls and
    // spec.xml must be in place or removed before the call. The callback counts in stored, which
    // lets a test tell a completed OK from a refused or cancelled one.
    SpecialityCatalogDialog& open()
    {
        form = std::make_unique<SpecialityCatalogDialog>(location(), op, [this] { ++stored; });
        form->show();
        return *form;
    }
    // Finds a combo box by its object name. findChild returns null for an unknown name and the
    // callers use the result unchecked, so renaming a widget in the dialog means renaming it here
    // too.
    QComboBox* box(const char* name) const
    {
        return form->findChild<QComboBox*>(QString::fromLatin1(name));
    }
    QTreeView* list() const { return form->findChild<QTreeView*>(QStringLiteral("dxTreeList1")); }
    QAbstractItemModel* model() const { return list()->model(); }
    void click(const char* name) const
    {
        form->findChild<QPushButton*>(QString::fromLatin1(name))->click();
    }
    // Chooses the first item whose text begins with codeStart, since an item holds both code and
    // name. With "1-40 01 01 02" in ComboBox2 this gives index 1, while the shorter "1-40 01 01"
    // would stop at index 0.
    void choose(const char* boxName, const QString& codeStart) const
    {
        QComboBox* b = box(boxName);
        const int index = b->findText(codeStart, Qt::MatchStartsWith);
        // QVERIFY2 returns from this helper, not from the test that called it: the failure is
        // recorded and the test goes on with nothing chosen. It also needs the helper to return
        // void.
        QVERIFY2(index >= 0, qPrintable(codeStart));
        b->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
        // signal is sent by hand to make the call act like a real choice.
        Q_EMIT b->activated(index);
    }
    // Reads the displayed text of the four columns in model order: code, speciality name,
    // specialization, qualification. An empty cell gives an empty string, which the tests keep
    // apart from "-".
    QStringList row(int r) const
    {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells.append(model()->index(r, c).data().toString());
        return cells;
    }
    // Reads the row the dialog has made current, so a test need not know where a new row was
    // placed. It needs a current row: an invalid index has row -1.
    QStringList focused() const { return row(list()->currentIndex().row()); }
    QStringList items(const char* boxName) const
    {
        QStringList texts;
        for (int i = 0; i < box(boxName)->count(); ++i)
            texts.append(box(boxName)->itemText(i));
        return texts;
    }

    QTemporaryDir dir;
    ScriptedOperator op;
    int stored = 0;
    // Declared last and therefore destroyed first: the callback given to the dialog points into
    // this Fixture, so the counter, the operator and the folder must outlive it.
    std::unique_ptr<SpecialityCatalogDialog> form;
};

// The exact bytes of a catalogue file: Windows-1251 text with CR LF after every line, the last
// included. An empty list gives an empty array, not a lone line end.
QByteArray lines(const QStringList& texts)
{
    QByteArray out;
    for (const QString& t : texts)
        out += cp1251::encode(t) + "\r\n";
    return out;
}

} // namespace

// Each test function builds its own Fixture, so no file, row or recorded message passes from one
// test to the next. A slot ending in _data supplies the rows for the slot of the same name, which
// then runs once per row.
class SpecialityCatalogDialogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensWithTheClassifierSpecialities()
    {
        Fixture f;
        f.open();
        QCOMPARE(f.form->windowTitle(), QStringLiteral("SpecOptionsForm"));
        // The gap before the bar depends on the code: six blanks after "1-40 01 01", one after
        // "1-25 01 08-01", which has a dash suffix. These texts are also what choose() searches.
        QCOMPARE(f.items("ComboBox1"),
                 (QStringList{QStringLiteral("1-40 01 01      | Программное обеспечение"),
                              QStringLiteral("1-25 01 08-01 | Бухгалтерский учет"),
                              QStringLiteral("1-24 01 02      | Правоведение"),
                              QStringLiteral("1-74 02 01      | Агрономия")}));
        // The prompt is shown as the current text without being one of the items, so it cannot be
        // picked as a speciality.
        QCOMPARE(f.box("ComboBox1")->currentText(), QStringLiteral("Выбор..."));
        QCOMPARE(f.model()->headerData(1, Qt::Horizontal).toString(),
                 QStringLiteral("Название специальности"));
        // There is no spec.xml at this point; a first start without a catalogue is not reported to
        // the operator.
        QVERIFY(f.op.messages.isEmpty());
    }

    // Covers lines with fewer or more than four fields. An empty third field becomes "-", and the
    // blank line makes no row, so four lines give three rows.
    void catalogueLinesShowMissingFieldsAsDash()
    {
        Fixture f;
        writeCp1251Lines(f.catalogPath(),
                         {QStringLiteral("1-24 01 02~Правоведение~~Юрист"), QString(),
                          QStringLiteral("K1-001~Дизайн"),
                          QStringLiteral("1-74 02 01~Агрономия~-~Агроном~старший")});
        f.open();
        QCOMPARE(f.model()->rowCount(), 3);
        // Descending by the speciality name.
        QCOMPARE(f.row(0),
                 (QStringList{QStringLiteral("1-24 01 02"), QStringLiteral("Правоведение"),
                              QStringLiteral("-"), QStringLiteral("Юрист")}));
        // Splitting stops at the fourth field, so a further "~" stays in the qualification:
        // "Агроном~старший" is one cell.
        QCOMPARE(f.row(1), (QStringList{QStringLiteral("1-74 02 01"), QStringLiteral("Агрономия"),
                                        QStringLiteral("-"), QStringLiteral("Агроном~старший")}));
        // With two fields the first is the code and the last is the qualification, not the name.
        // The name becomes "-", which also puts this row at the end of the descending order.
        QCOMPARE(f.row(2), (QStringList{QStringLiteral("K1-001"), QStringLiteral("-"),
                                        QStringLiteral("-"), QStringLiteral("Дизайн")}));
    }

    void onlySpecializationAndQualificationAreEdited()
    {
        Fixture f;
        writeCp1251Lines(f.catalogPath(), {QStringLiteral("1-24 01 02~Правоведение~-~Юрист")});
        f.open();
        // Columns 0 and 1 come from the classifier or from adding a speciality and are read-only;
        // columns 2 and 3 can be typed over.
        for (int c = 0; c < 4; ++c)
            QCOMPARE(bool(f.model()->flags(f.model()->index(0, c)) & Qt::ItemIsEditable), c >= 2);
        QCOMPARE(f.model()->index(0, 3).data(Qt::ForegroundRole).value<QColor>(),
                 QColor(0x3C, 0x3C, 0x3C));
        QVERIFY(f.model()->setData(f.model()->index(0, 3), QStringLiteral("Юрист-аналитик")));
        QCOMPARE(f.row(0).at(3), QStringLiteral("Юрист-аналитик"));
    }

    // Duplicates are allowed, because one speciality may be listed with several specializations.
    // The new row's specialization is empty rather than "-" as long as there are some to choose
    // from, and ComboBox2 shows the prompt over them.
    void choosingASpecialityTwiceAddsTwoRows()
    {
        Fixture f;
        f.open();
        f.choose("ComboBox1", QStringLiteral("1-40 01 01"));
        f.choose("ComboBox1", QStringLiteral("1-40 01 01"));
        QCOMPARE(f.model()->rowCount(), 2);
        QCOMPARE(f.row(0), f.row(1));
        QCOMPARE(f.row(0), (QStringList{QStringLiteral("1-40 01 01"),
                                        QStringLiteral("Программное обеспечение"), QString(),
                                        QStringLiteral("Инженер-программист")}));
        QCOMPARE(f.items("ComboBox2"),
                 (QStringList{QStringLiteral("1-40 01 01 01      | Встроенные системы"),
                              QStringLiteral("1-40 01 01 02      | Веб-приложения")}));
        QCOMPARE(f.box("ComboBox2")->currentText(), QStringLiteral("Выбор..."));
    }

    // With nothing to choose from, the specialization is settled at once: the cell and the sole
    // item of ComboBox2 are both "-", with no prompt.
    void specialityWithoutSpecializationsGetsDash()
    {
        Fixture f;
        f.open();
        f.choose("ComboBox1", QStringLiteral("1-74 02 01")); // the last used row of the sheet
        QCOMPARE(f.focused(),
                 (QStringList{QStringLiteral("1-74 02 01"), QStringLiteral("Агрономия"),
                              QStringLiteral("-"), QStringLiteral("Агроном")}));
        QCOMPARE(f.items("ComboBox2"), QStringList{QStringLiteral("-")});
        QCOMPARE(f.box("ComboBox2")->currentText(), QStringLiteral("-"));
    }

    // A chosen specialization replaces the row's code with its own and joins its qualification to
    // the one already there with "; ". The rows give the choices made in ComboBox2 in order and
    // the code and qualification expected at the end.
    void specializationAddsItsQualification_data()
    {
        QTest::addColumn<QString>("speciality");
        QTest::addColumn<QStringList>("specializations");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("qualification");
        QTest::newRow("A then B") << QStringLiteral("1-40 01 01")
                                  << QStringList{QStringLiteral("1-40 01 01 01")}
                                  << QStringLiteral("1-40 01 01 01")
                                  << QStringLiteral("Инженер-программист; Программист");
        // The first choice gives "Инженер-программист; Программист". The second finds that this
        // whole text differs from "Программист" and appends it again, though it is already one of
        // the parts.
        QTest::newRow("A; B then A again, compared with the whole text")
            << QStringLiteral("1-40 01 01")
            << QStringList{QStringLiteral("1-40 01 01 01"), QStringLiteral("1-40 01 01 01")}
            << QStringLiteral("1-40 01 01 01")
            << QStringLiteral("Инженер-программист; Программист; Программист");
        QTest::newRow("a specialization without qualification keeps it")
            << QStringLiteral("1-40 01 01") << QStringList{QStringLiteral("1-40 01 01 02")}
            << QStringLiteral("1-40 01 01 02") << QStringLiteral("Инженер-программист");
        QTest::newRow("speciality with a dash in its code")
            << QStringLiteral("1-25 01 08-01") << QStringList{QStringLiteral("1-25 01 08-01 01")}
            << QStringLiteral("1-25 01 08-01 01") << QStringLiteral("Экономист; Бухгалтер");
        QTest::newRow("an empty qualification takes the specialization's")
            << QStringLiteral("1-24 01 02") << QStringList{} << QStringLiteral("1-24 01 02")
            << QString();
    }
    void specializationAddsItsQualification()
    {
        QFETCH(QString, speciality);
        QFETCH(QStringList, specializations);
        QFETCH(QString, code);
        QFETCH(QString, qualification);
        Fixture f;
        f.open();
        // The speciality must come first, since choosing it creates the focused row and fills
        // ComboBox2 with that speciality's specializations.
        f.choose("ComboBox1", speciality);
        for (const QString& s : specializations)
            f.choose("ComboBox2", s); // a specialization row still lists its siblings
        QCOMPARE(f.focused().at(0), code);
        QCOMPARE(f.focused().at(3), qualification);
    }

    // "-" stands for no specialization, so choosing it must not rewrite the code or add to the
    // qualification.
    void choosingDashChangesNothing()
    {
        Fixture f;
        f.open();
        f.choose("ComboBox1", QStringLiteral("1-24 01 02"));
        const QStringList before = f.focused();
        f.choose("ComboBox2", QStringLiteral("-"));
        QCOMPARE(f.focused(), before);
    }

    // The next code is the highest K1 number plus one, padded to at least three digits. Gaps are
    // not filled: K1-001 and K1-007 give K1-008, not K1-002. The padding is no limit, so K1-999 is
    // followed by K1-1000.
    void handMadeCodes_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("next");
        QTest::newRow("none yet") << QStringList{QStringLiteral("1-24 01 02")}
                                  << QStringLiteral("K1-001");
        QTest::newRow("after the highest")
            << QStringList{QStringLiteral("K1-001"), QStringLiteral("K1-007")}
            << QStringLiteral("K1-008");
        QTest::newRow("past three digits")
            << QStringList{QStringLiteral("K1-999")} << QStringLiteral("K1-1000");
        QTest::newRow("a K1 code without number is passed by")
            << QStringList{QStringLiteral("K1-abc"), QStringLiteral("K1-004")}
            << QStringLiteral("K1-005");
    }
    void handMadeCodes()
    {
        QFETCH(QStringList, codes);
        QFETCH(QString, next);
        Fixture f;
        QStringList file;
        for (const QString& c : codes)
            file.append(c + QStringLiteral("~Специальность ") + c + QStringLiteral("~-~Инженер"));
        writeCp1251Lines(f.catalogPath(), file);
        f.open();
        // The answer has to be queued before the click, because the click itself asks for the
        // name.
        f.op.inputAnswers.enqueue(QStringLiteral("Ландшафтный дизайн"));
        f.click("SpeedButton1");
        // The operator records an input as title, prompt and pre-filled text joined by "|".
        QCOMPARE(f.op.inputs,
                 QStringList{QStringLiteral(
                     "Добавить...|Укажите название специальности|Новая специальность")});
        QCOMPARE(f.model()->rowCount(), codes.size() + 1);
        QCOMPARE(f.focused(), (QStringList{next, QStringLiteral("Ландшафтный дизайн"),
                                           QStringLiteral("-"), QStringLiteral("-")}));
        QCOMPARE(f.items("ComboBox2"), QStringList{QStringLiteral("-")});
    }

    // An optional without a value is a cancelled box, while one holding an empty string is an
    // empty answer that was confirmed. An empty added list means that no row may appear.
    void addingNeedsAName_data()
    {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<QStringList>("added");
        QTest::newRow("empty answer") << std::optional<QString>(QString()) << QStringList();
        QTest::newRow("blanks only")
            << std::optional<QString>(QStringLiteral("  ")) << QStringList();
        // A cancelled input box gives its pre-filled text.
        QTest::newRow("cancelled")
            << std::optional<QString>()
            << QStringList{QStringLiteral("K1-001"), QStringLiteral("Новая специальность"),
                           QStringLiteral("-"), QStringLiteral("-")};
    }
    void addingNeedsAName()
    {
        QFETCH(std::optional<QString>, answer);
        QFETCH(QStringList, added);
        Fixture f;
        f.open();
        f.op.inputAnswers.enqueue(answer);
        f.click("SpeedButton1");
        QCOMPARE(f.model()->rowCount(), added.isEmpty() ? 0 : 1);
        if (!added.isEmpty())
            QCOMPARE(f.row(0), added);
    }

    void deleteRemovesTheFocusedRow()
    {
        Fixture f;
        writeCp1251Lines(f.catalogPath(), {QStringLiteral("1-24 01 02~Правоведение~-~Юрист"),
                                           QStringLiteral("1-74 02 01~Агрономия~-~Агроном")});
        f.open();
        // Without a focused row the click must do nothing, rather than fall back on the first row.
        f.click("SpeedButton2"); // nothing focused yet
        QCOMPARE(f.model()->rowCount(), 2);
        // Row 0 is Правоведение, as the list is sorted by name in descending order; what remains
        // after the click is Агрономия.
        f.list()->setCurrentIndex(f.model()->index(0, 0));
        f.click("SpeedButton2");
        QCOMPARE(f.model()->rowCount(), 1);
        QCOMPARE(f.row(0).at(0), QStringLiteral("1-74 02 01"));
        f.list()->setCurrentIndex(f.model()->index(0, 0));
        f.click("SpeedButton2");
        QCOMPARE(f.model()->rowCount(), 0);
        // Once the last row is gone there is no speciality to list specializations for, so even
        // "-" disappears from ComboBox2.
        QCOMPARE(f.box("ComboBox2")->count(), 0);
    }

    // An empty qualification stops OK before anything is written, and the dialog stays open for
    // correction. A "-" does count as filled in, as the tests that save K1-001 show. The file
    // exists beforehand so that a partial or early write would show in its bytes.
    void okRefusesAnEmptyQualification()
    {
        Fixture f;
        const QByteArray before = lines({QStringLiteral("1-74 02 01~Агрономия~-~Агроном")});
        writeBytes(f.catalogPath(), before);
        f.open();
        f.choose("ComboBox1", QStringLiteral("1-24 01 02")); // its qualification cell is empty
        f.click("Button2");
        QCOMPARE(f.op.messages,
                 QStringList{QStringLiteral("\"Квалификация\" должна быть указана для всего списка "
                                            "специальностей!!")});
        QVERIFY(f.form->isVisible());
        QCOMPARE(readBytes(f.catalogPath()), before);
        QCOMPARE(f.stored, 0);
    }

    // A field is refused when the line could not be read back as the same four fields. A "~" would
    // shift the fields after it, so it is refused in the name and the specialization but allowed
    // in the qualification, which takes the rest of the line. A line end would start a new entry,
    // and a character outside Windows-1251 could not be encoded.
    void okRefusesAFieldTheFileCannotHold_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("specialization");
        QTest::addColumn<QString>("qualification");
        QTest::addColumn<QString>("fault"); // empty: written and read back the same
        // The list starts empty, so the row added by hand is row 1 with code K1-001 in every
        // refusal.
        const QString refused = QStringLiteral(
            "Специальность в строке 1 списка (код K1-001) не может быть записана: в столбце ");
        QTest::newRow("a ~ in a speciality added by hand")
            << QStringLiteral("Тест~сдвиг полей") << QStringLiteral("-") << QStringLiteral("-")
            << refused + QStringLiteral("\"Название специальности\": знак \"~\" разделяет поля "
                                        "файла специальностей.");
        QTest::newRow("a ~ in the specialization")
            << QStringLiteral("Дизайн") << QStringLiteral("Интерьер~мебель") << QStringLiteral("-")
            << refused + QStringLiteral("\"Название специализации\": знак \"~\" разделяет поля "
                                        "файла специальностей.");
        QTest::newRow("a line end in the qualification")
            << QStringLiteral("Дизайн") << QStringLiteral("-")
            << QStringLiteral("Дизайнер;\nхудожник")
            << refused + QStringLiteral("\"Название квалификации\": перевод строки разделяет "
                                        "записи файла специальностей.");
        QTest::newRow("a character Windows-1251 lacks")
            << QStringLiteral("Дизайн") << QStringLiteral("Интерьер ✓") << QStringLiteral("-")
            << refused + QStringLiteral("\"Название специализации\": знак \"✓\" не входит в "
                                        "кодировку Windows-1251.");
        QTest::newRow("a tab splits no line") << QStringLiteral("Дизайн") << QStringLiteral("-")
                                              << QStringLiteral("Дизайнер\tхудожник") << QString();
        QTest::newRow("a ~ in the qualification reads back whole")
            << QStringLiteral("Дизайн") << QStringLiteral("-") << QStringLiteral("Дизайнер~")
            << QString();
    }
    void okRefusesAFieldTheFileCannotHold()
    {
        QFETCH(QString, name);
        QFETCH(QString, specialization);
        QFETCH(QString, qualification);
        QFETCH(QString, fault);
        Fixture f; // no catalogue yet
        f.open();
        // The name has to come through the input box because its column cannot be edited. Adding
        // accepts a "~" in it; the refusal comes at OK.
        f.op.inputAnswers.enqueue(name);
        f.click("SpeedButton1");
        f.model()->setData(f.model()->index(0, 2), specialization);
        f.model()->setData(f.model()->index(0, 3), qualification);
        f.click("Button2");
        if (fault.isEmpty()) {
            QCOMPARE(f.op.messages, QStringList());
            // Read back through the catalogue reader rather than compared as bytes, since what
            // matters is that the qualification survives writing and splitting.
            const SpecCatalogRead read = readSpecCatalog(f.catalogPath());
            QCOMPARE(read.entries.size(), 1);
            QCOMPARE(read.entries.at(0).qualification, qualification);
            return;
        }
        QCOMPARE(f.op.messages, QStringList{fault});
        QVERIFY(f.form->isVisible());
        QVERIFY(!QFile::exists(f.catalogPath()));
        QCOMPARE(f.stored, 0);
    }

    void lineBreaksOfAClassifierCellAreBlanks()
    {
        // spec_line_breaks.xls: written by Gnumeric (ssconvert) from a CSV whose speciality name
        // holds a line feed, its qualification a CR LF and its specialization a tab.
        Fixture f;
        // QFile::copy does not overwrite an existing file, so the small workbook must be removed
        // before the other one takes its place.
        QFile::remove(f.location().path(QStringLiteral("spec.xls")));
        QFile::copy(testDataPath(QStringLiteral("reference/spec_line_breaks.xls")),
                    f.location().path(QStringLiteral("spec.xls")));
        f.open();
        QCOMPARE(f.items("ComboBox1"),
                 QStringList{QStringLiteral("1-40 01 01      | Программное обеспечение")});
        f.choose("ComboBox1", QStringLiteral("1-40 01 01"));
        f.choose("ComboBox2", QStringLiteral("1-40 01 01 01"));
        f.click("Button2");
        QCOMPARE(f.op.messages, QStringList());
        // The CR LF after "Инженер-" ends up as a single blank, and no break from the workbook
        // splits the entry into two lines.
        QCOMPARE(readBytes(f.catalogPath()),
                 lines({QStringLiteral("1-40 01 01 01~Программное обеспечение~Встроенные "
                                       "системы~Инженер- программист; программист")}));
    }

    // The saved order is that of the list, not the order of choosing: the speciality chosen last
    // is written first, ahead of the three lines from the file. It gives one line, since choosing
    // the specialization changed its row instead of adding another.
    void okWritesTheListInItsOrder()
    {
        Fixture f;
        const QByteArray file = lines({QStringLiteral("1-24 01 02~Правоведение~-~Юрист"),
                                       QStringLiteral("K1-001~Дизайн интерьера~-~-"),
                                       QStringLiteral("1-74 02 01~Агрономия~-~Агроном")});
        writeBytes(f.catalogPath(), file);
        f.open();
        f.choose("ComboBox1", QStringLiteral("1-40 01 01"));
        f.choose("ComboBox2", QStringLiteral("1-40 01 01 01"));
        // Saving tidies the text: outer blanks go, inner runs shrink to one and the first letter
        // is raised, giving "Встроенные системы". The joined qualification changes too, from ";
        // Программист" in the list to "; программист" in the file.
        f.model()->setData(f.model()->index(f.list()->currentIndex().row(), 2),
                           QStringLiteral("  встроенные   системы "));
        f.click("Button2");
        QCOMPARE(f.op.messages, QStringList());
        QCOMPARE(readBytes(f.catalogPath()),
                 lines({QStringLiteral("1-40 01 01 01~Программное обеспечение~Встроенные "
                                       "системы~Инженер-программист; программист"),
                        QStringLiteral("1-24 01 02~Правоведение~-~Юрист"),
                        QStringLiteral("K1-001~Дизайн интерьера~-~-"),
                        QStringLiteral("1-74 02 01~Агрономия~-~Агроном")}));
        QCOMPARE(f.stored, 1);
        QVERIFY(!f.form->isVisible());
    }

    void roundTripKeepsTheFile()
    {
        Fixture f;
        // The lines are already in descending order by name; otherwise sorting on opening would
        // change the saved bytes.
        const QByteArray file = lines({QStringLiteral("1-24 01 02~Правоведение~-~Юрист"),
                                       QStringLiteral("K1-001~Дизайн интерьера~-~-")});
        writeBytes(f.catalogPath(), file);
        f.open();
        f.click("Button2");
        QCOMPARE(readBytes(f.catalogPath()), file);
    }

    // An empty list is a valid result: OK replaces the old entry with a file of no bytes and does
    // not delete it.
    void okWithAnEmptyListWritesAnEmptyFile()
    {
        Fixture f;
        writeCp1251Lines(f.catalogPath(), {QStringLiteral("1-24 01 02~Правоведение~-~Юрист")});
        f.open();
        f.list()->setCurrentIndex(f.model()->index(0, 0));
        f.click("SpeedButton2");
        f.click("Button2");
        QVERIFY(QFile::exists(f.catalogPath()));
        QCOMPARE(readBytes(f.catalogPath()), QByteArray());
    }

    void cancelLeavesTheFile()
    {
        Fixture f;
        const QByteArray file = lines({QStringLiteral("1-24 01 02~Правоведение~-~Юрист")});
        writeBytes(f.catalogPath(), file);
        f.open();
        // A row is added first, so that there is a change for Cancel to discard.
        f.choose("ComboBox1", QStringLiteral("1-74 02 01"));
        f.click("Button3");
        QVERIFY(!f.form->isVisible());
        QCOMPARE(readBytes(f.catalogPath()), file);
        QCOMPARE(f.stored, 0);
    }

    // The workbook is needed for choosing, not for showing what is already saved: its absence is
    // reported once and leaves ComboBox1 empty, while the catalogue row still loads.
    void missingWorkbookStillOpensTheCatalogue()
    {
        Fixture f;
        QFile::remove(f.location().path(QStringLiteral("spec.xls")));
        writeCp1251Lines(f.catalogPath(), {QStringLiteral("1-24 01 02~Правоведение~-~Юрист")});
        f.open();
        QCOMPARE(f.op.messages,
                 QStringList{SettingsLocation::missingFileMessage(QStringLiteral("spec.xls"))});
        QCOMPARE(f.model()->rowCount(), 1);
        QCOMPARE(f.box("ComboBox1")->count(), 0);
        // Making a row current is enough to refill ComboBox2, without activating anything. With no
        // workbook to look in, the row's code has no specializations and gets "-".
        f.list()->setCurrentIndex(f.model()->index(0, 0));
        QCOMPARE(f.items("ComboBox2"), QStringList{QStringLiteral("-")});
    }

    void failedWriteKeepsTheDialog()
    {
        Fixture f;
        f.open();
        // Removed after opening, so that loading succeeds and the write at OK is what fails. The
        // list is empty, so no check of the fields can stop OK earlier.
        QDir(f.filesDir()).removeRecursively();
        f.click("Button2");
        QCOMPARE(f.op.messages.size(), 1);
        QVERIFY(f.op.messages.first().startsWith(QStringLiteral("Не удалось записать файл")));
        QVERIFY(f.form->isVisible());
        // The callback belongs to a successful write: after a failure it must not run, and the
        // open dialog keeps the list for another try.
        QCOMPARE(f.stored, 0);
    }
};

// Widgets need an application object, which this macro creates before running the slots. The moc
// file is included below because the Q_OBJECT class is defined in this source file, not in a
// header.
QTEST_MAIN(SpecialityCatalogDialogTest)
#include "tst_gui_speciality_catalog_dialog.moc"
