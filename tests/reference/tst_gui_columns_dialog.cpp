// The column visibility dialog on real widgets: the line it writes to Columns.xml, what it
// applies, and that closing it any other way than by OK changes nothing.
#include "reference/ClassifierFiles.h"
#include "reference/ui/ColumnsDialog.h"
#include "support/Fixtures.h"
#include "support/ScriptedOperator.h"

#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace veritan;
using namespace veritan::test;

namespace {

// Drives a real column dialog through its widgets and compares what it leaves behind. Each test
// builds a Fixture, which owns a temporary folder, the dialog and the value its callback received;
// the test clicks controls by object name, then looks at the file bytes, that value and the
// dialog's visibility. Widget names and test data count positions from 1, while ColumnVisibility
// is indexed from 0, so position 4 is element 3.
ColumnVisibility allColumns(bool visible)
{
    ColumnVisibility v;
    v.fill(visible);
    return v;
}

struct Fixture
{
    // The Files folder is made first so that a write can succeed. The callback captures this and
    // fills applied, so the fixture must stay at one address while the dialog lives.
    explicit Fixture(const ColumnVisibility& current = allColumns(true))
    {
        QDir().mkpath(filesDir());
        form =
            std::make_unique<ColumnsDialog>(current, SettingsLocation(dir.path(), filesDir()), op,
                                            [this](const ColumnVisibility& v) { applied = v; });
        form->show();
    }
    QString filesDir() const { return QDir(dir.path()).filePath(QStringLiteral("Files")); }
    // Asks SettingsLocation for the path instead of joining the name by hand, because the name on
    // disk differs: the failed write test expects VUZColumns.xml.
    QString columnsPath() const
    {
        return SettingsLocation(dir.path(), filesDir()).path(QStringLiteral("Columns.xml"));
    }
    QCheckBox* box(int position) const
    {
        return form->findChild<QCheckBox*>(QStringLiteral("CheckBox") + QString::number(position));
    }
    // click() runs the connected slots before it returns, so a test can check the outcome on the
    // next line without an event loop.
    void click(const char* name) const
    {
        form->findChild<QPushButton*>(QString::fromLatin1(name))->click();
    }

    QTemporaryDir dir;
    ScriptedOperator op;
    // Stays empty until the callback runs, which tells "nothing applied" apart from "applied with
    // every column hidden".
    std::optional<ColumnVisibility> applied;
    // Declared last, so it is destroyed first, while the folder, the operator and applied still
    // exist.
    std::unique_ptr<ColumnsDialog> form;
};

// Expects two lines, each ended by CR LF: a fixed heading spelled as bytes, so the source file's
// encoding does not matter, and one digit per column.
QByteArray columnsFile(const char* line)
{
    return QByteArray(
               "[\xC2\xE8\xE4\xE8\xEC\xEE\xF1\xF2\xFC \xF1\xF2\xEE\xEB\xE1\xF6\xEE\xE2]\r\n") +
           line + "\r\n";
}

} // namespace

class ColumnsDialogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void captionsFollowTheListColumns()
    {
        Fixture f;
        QCOMPARE(f.form->windowTitle(), QStringLiteral("Настройка отображения..."));
        QCOMPARE(f.box(1)->text(), QStringLiteral("Регистрационный номер"));
        QCOMPARE(f.box(4)->text(), QStringLiteral("Фамилия"));
        QCOMPARE(f.box(12)->text(), QStringLiteral("Личный номер по паспорту"));
        QCOMPARE(f.box(16)->text(), QStringLiteral("Наименование учебного заведения"));
        // Positions 1 to 8 on the left, 9 to 16 on the right.
        QCOMPARE(f.box(8)->x(), f.box(1)->x());
        // Position 9 starts the second column: further right than 8, yet level with 1.
        QVERIFY(f.box(9)->x() > f.box(8)->x());
        QCOMPARE(f.box(9)->y(), f.box(1)->y());
        QCOMPARE(f.form->findChild<QPushButton*>(QStringLiteral("SelectAllButton"))->toolTip(),
                 QStringLiteral("Выбрать все поля таблицы"));
    }

    void openingShowsTheCurrentVisibility()
    {
        ColumnVisibility current = allColumns(false);
        // Elements 3, 4 and 15 are boxes 4, 5 and 16. A mixed pattern exposes a shift by one that
        // a uniform one would hide.
        current[3] = current[4] = current[15] = true;
        Fixture f(current);
        for (int k = 0; k < ListColumnCount; ++k)
            QCOMPARE(f.box(k + 1)->isChecked(), current[k]);
    }

    void okWritesAndApplies_data()
    {
        QTest::addColumn<QList<int>>("checked");
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("all cleared") << QList<int>{} << columnsFile("0000000000000000");
        QTest::newRow("surname and first name")
            << QList<int>{4, 5} << columnsFile("0001100000000000");
        QTest::newRow("first and last") << QList<int>{1, 16} << columnsFile("1000000000000001");
    }
    void okWritesAndApplies()
    {
        QFETCH(QList<int>, checked);
        QFETCH(QByteArray, file);
        Fixture f;
        // The fixture opens with all boxes checked, so they are cleared first; after that just the
        // listed positions are on. For {4, 5} the fourth and fifth digits become 1.
        f.click("DeselectButton");
        for (int position : checked)
            f.box(position)->setChecked(true);
        f.click("Button1");
        QCOMPARE(readBytes(f.columnsPath()), file);
        QVERIFY(f.applied.has_value());
        for (int k = 0; k < ListColumnCount; ++k)
            QCOMPARE((*f.applied)[k], checked.contains(k + 1));
        QVERIFY(!f.form->isVisible());

        // Reads the written file back; an empty string from the reader means success, and the
        // result must equal what the callback received.
        ColumnVisibility back{};
        QCOMPARE(readColumnsFile(f.columnsPath(), QStringLiteral("Columns.xml"), back), QString());
        QCOMPARE(back, *f.applied);
    }

    void closeBoxAppliesNothing()
    {
        Fixture f(allColumns(false));
        // The file is stored beforehand and the boxes are then all checked, so a write on closing
        // would turn the zeros into ones and be noticed.
        writeBytes(f.columnsPath(), columnsFile("0000000000000000"));
        f.click("SelectAllButton");
        for (int k = 1; k <= ListColumnCount; ++k)
            QVERIFY(f.box(k)->isChecked());
        f.form->close();
        QVERIFY(!f.form->isVisible());
        QVERIFY(!f.applied.has_value());
        QCOMPARE(readBytes(f.columnsPath()), columnsFile("0000000000000000"));
    }

    void failedWriteKeepsTheDialogAndTheColumns()
    {
        Fixture f;
        // The folder goes after the dialog is built, so the dialog opens normally and it is the
        // write on OK that fails.
        QDir(f.filesDir()).removeRecursively();
        f.click("DeselectButton");
        f.click("Button1");
        QCOMPARE(f.op.messages.size(), 1);
        QVERIFY(f.op.messages.first().startsWith(QStringLiteral("Не удалось записать файл")));
        QVERIFY(f.op.messages.first().contains(QStringLiteral("VUZColumns.xml")));
        QVERIFY(f.form->isVisible());
        QVERIFY(!f.applied.has_value());
    }
};

QTEST_MAIN(ColumnsDialogTest)
#include "tst_gui_columns_dialog.moc"
