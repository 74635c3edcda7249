// The institution attributes dialog on real widgets: the names offered per year and filter, the
// period label, and what OK and Cancel leave in Attrib.xml and the register state.
#include "reference/ClassifierFiles.h"
#include "reference/ui/InstitutionDialog.h"
#include "register/RegisterState.h"
#include "support/Fixtures.h"
#include "support/ScriptedOperator.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QImage>
#include <QTest>

#include <memory>

using namespace veritan;
using namespace veritan::test;

namespace {

// Runs the institution dialog against a small set of dated names and checks the offered list, the
// period label, the stored file and the shared register state. A Fixture holds the classifiers,
// the state and the temporary folder, and a test may change them before open() builds the dialog.
// After that the helpers type a year, filter or pick a name as an operator would, and OK or Cancel
// ends the run. Picking a name already writes the period into the state, while the school and year
// there change on a successful OK.
const QString Institute = QStringLiteral("Приозёрный политехнический институт");
const QString Academy = QStringLiteral("Приозёрная политехническая академия");
const QString University = QStringLiteral("Приозёрный технический университет");
const QString College = QStringLiteral("Колледж связи");

// One institution under three names, and a college that never changed its name.
Classifiers threeNames()
{
    // The second number ties the names of one institution together: 5 for the three renamings, 7
    // for the college. A name holds from its own date until the date of the next name with that
    // number, so record 2 runs from 15.06.2004 to 01.01.2010.
    Classifiers c;
    c.schools = {
        {1, 5, QDate(1995, 9, 1), Institute},
        {2, 5, QDate(2004, 6, 15), Academy},
        {3, 5, QDate(2010, 1, 1), University},
        {4, 7, QDate(1991, 9, 1), College},
    };
    // Must follow every change to schools made by a test, as the same-date test does again after
    // appending its records.
    c.rebuildIndexes();
    return c;
}

// The expected bytes come from attribFileContent, so comparing with them checks which id and year
// were stored. The layout is checked apart from this, by the line count and the read back in
// okStoresTheChoice.
QByteArray attribBytes(int id, int year)
{
    return attribFileContent(InstitutionAttributes{id, year});
}

// A dialog over a temporary Files folder, shown as the window shows it.
struct Fixture
{
    // Prepares the folder and the state but leaves the dialog unopened, so that a test can still
    // add classifier records, store a file or break the folder before calling open().
    explicit Fixture(int schoolId = 1, int year = 2004)
    {
        QDir().mkpath(filesDir());
        state.currentSchoolId = schoolId;
        state.currentYear = year;
    }
    QString filesDir() const { return QDir(dir.path()).filePath(QStringLiteral("Files")); }
    QString attribPath() const { return location().path(QStringLiteral("Attrib.xml")); }
    SettingsLocation location() const { return SettingsLocation(dir.path(), filesDir()); }

    // The returned reference is valid until open() is called again or the fixture goes. The
    // callback counts into stored, so a test can tell one notification from none or two.
    InstitutionDialog& open()
    {
        form = std::make_unique<InstitutionDialog>(classifiers, state, location(), op,
                                                   [this] { ++stored; });
        form->show();
        return *form;
    }
    QComboBox* year() const { return form->findChild<QComboBox*>(QStringLiteral("Year_CB")); }
    QComboBox* schools() const
    {
        return form->findChild<QComboBox*>(QStringLiteral("SchoolName_CB"));
    }
    QString period() const { return form->findChild<QLabel*>(QStringLiteral("Label1"))->text(); }
    void click(const char* name) const
    {
        form->findChild<QPushButton*>(QString::fromLatin1(name))->click();
    }
    // Types key by key after clearing, so the dialog sees each partial text on the way: "2005"
    // passes through "2", "20" and "200" before it is complete.
    void typeYear(const QString& text) const
    {
        year()->lineEdit()->clear();
        QTest::keyClicks(year()->lineEdit(), text);
    }
    // Setting the text is followed by a click because the tests expect the filtered list as the
    // result of the button.
    void filter(const QString& text) const
    {
        form->findChild<QLineEdit*>(QStringLiteral("FilterEdit"))->setText(text);
        click("FilterButton");
    }
    // setCurrentIndex() alone does not emit activated(), which Qt sends for a user's choice. The
    // signal is therefore emitted by hand after the index is set, so that a handler reading the
    // current entry finds the new one.
    void pick(const QString& name) const
    {
        const int index = schools()->findText(name);
        QVERIFY(index >= 0);
        schools()->setCurrentIndex(index);
        Q_EMIT schools()->activated(index);
    }
    // Keeps the order of the list, and the tests compare that too. The expected lists run by name,
    // not by record: the college, which is record 4, comes first.
    QStringList offered() const
    {
        QStringList names;
        for (int i = 0; i < schools()->count(); ++i)
            names.append(schools()->itemText(i));
        return names;
    }

    QTemporaryDir dir;
    Classifiers classifiers = threeNames();
    RegisterState state;
    ScriptedOperator op;
    int stored = 0;
    // Last member, so the dialog is destroyed before the classifiers, state and operator it was
    // given.
    std::unique_ptr<InstitutionDialog> form;
};

} // namespace

class InstitutionDialogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensWithYearsUpToTodayAndTheStoredInstitution()
    {
        Fixture f(2, 2005);
        f.open();
        QCOMPARE(f.form->windowTitle(), QStringLiteral("Атрибуты учебного заведения"));
        QCOMPARE(f.year()->itemText(0), QStringLiteral("1991"));
        // The last year offered follows the system clock, so it is computed here and not written
        // as a constant.
        QCOMPARE(f.year()->itemText(f.year()->count() - 1),
                 QString::number(QDate::currentDate().year()));
        QCOMPARE(f.year()->currentText(), QStringLiteral("2005"));
        QCOMPARE(f.schools()->currentText(), Academy);
        QCOMPARE(f.period(),
                 QStringLiteral("Период выдачи документов: с 15.06.2004 по 01.01.2010"));
    }

    // "OK" and "Отмена" look like buttons, not like plain text on the window: a frame or
    // shading sets them apart from the window around them.
    void okAndCancelLookLikeButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("OK") << u"SpeedButton1"_qs;
        QTest::newRow("Отмена") << u"SpeedButton2"_qs;
    }
    void okAndCancelLookLikeButtons()
    {
        QFETCH(QString, button);
        Fixture f;
        InstitutionDialog& form = f.open();
        // Waits until the window is really on screen, so that the button is measured with its
        // final size and style.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* b = form.findChild<QPushButton*>(button);
        QVERIFY(b);
        const QImage drawn = b->grab().toImage();
        const QColor window = form.palette().color(QPalette::Window);
        // A thin band along the left edge, away from the text, holds the frame if there is one.
        int unlike = 0;
        // Looks at three pixel columns and leaves out two rows at the top and bottom, where
        // corners may be rounded.
        for (int y = 2; y < drawn.height() - 2; ++y)
            for (int x = 0; x < 3; ++x)
                unlike += drawn.pixelColor(x, y) != window ? 1 : 0;
        // For a button 24 pixels high, 20 rows are read, 60 pixels in all, and more than 12 must
        // differ from the window colour. A frame one pixel wide already gives 20, while a few
        // stray pixels do not pass.
        QVERIFY2(unlike > drawn.height() / 2, qPrintable(QString::number(unlike)));
    }

    void namesOfferedForAYear_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QStringList>("names");
        // The institute's name ends and the academy's begins on 15.06.2004, so both were in force
        // during part of that year.
        QTest::newRow("the year of a renaming offers both names")
            << QStringLiteral("2004") << QStringList{College, Academy, Institute};
        QTest::newRow("2005") << QStringLiteral("2005") << QStringList{College, Academy};
        QTest::newRow("2009") << QStringLiteral("2009") << QStringList{College, Academy};
        // The end date is not part of a period: the academy's name ends on 01.01.2010, the very
        // day the university's begins, so 2010 no longer offers it.
        QTest::newRow("a name in force from 01.01 holds for the whole year")
            << QStringLiteral("2010") << QStringList{College, University};
        QTest::newRow("2015") << QStringLiteral("2015") << QStringList{College, University};
        // The institute's first name starts on 01.09.1995, which leaves the college, in force
        // since 1991, as the one entry for 1994.
        QTest::newRow("before the first name") << QStringLiteral("1994") << QStringList{College};
        // Years below 1991 drop the date condition, so even names that began decades later are
        // offered.
        QTest::newRow("below 1991 every name")
            << QStringLiteral("1985") << QStringList{College, Academy, Institute, University};
    }
    void namesOfferedForAYear()
    {
        QFETCH(QString, year);
        QFETCH(QStringList, names);
        Fixture f(4, 2015);
        f.open();
        f.typeYear(year);
        QCOMPARE(f.offered(), names);
        // Rebuilding the list by year selects its first entry, unlike the filter, which leaves
        // nothing selected.
        QCOMPARE(f.schools()->currentIndex(), 0);
    }

    void laterRecordWinsOnTheSameDate()
    {
        Fixture f(4, 2000);
        // Both records share number 9 and the same date, so the first one has a period of no
        // length. The second must replace it, or one institution would be offered under two names
        // for the same days.
        f.classifiers.schools.append({8, 9, QDate(1999, 3, 1), QStringLiteral("Старое")});
        f.classifiers.schools.append({9, 9, QDate(1999, 3, 1), QStringLiteral("Новое")});
        f.classifiers.rebuildIndexes();
        f.open();
        QVERIFY(f.offered().contains(QStringLiteral("Новое")));
        QVERIFY(!f.offered().contains(QStringLiteral("Старое")));
    }

    void filterOffersNamesCoveringTheWholeYear_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("names");
        // The filter is stricter than typing a year. In 2004 neither the institute's name nor the
        // academy's covers January to December, so both drop out and the college stays.
        QTest::newRow("no name of a renaming year")
            << QStringLiteral("2004") << QString() << QStringList{College};
        QTest::newRow("2005") << QStringLiteral("2005") << QString()
                              << QStringList{College, Academy};
        QTest::newRow("filter text with its letter case")
            << QStringLiteral("2005") << QStringLiteral("связи") << QStringList{College};
        // The stored name begins with a capital letter, so the same word in small letters does not
        // match and the list ends up empty.
        QTest::newRow("another letter case finds nothing")
            << QStringLiteral("2005") << QStringLiteral("колледж") << QStringList{};
        // Below 1991 the whole-year condition is dropped but the text still counts, which removes
        // the college and keeps the other three.
        QTest::newRow("below 1991 every name containing the text")
            << QStringLiteral("1985") << QStringLiteral("Приозёрн")
            << QStringList{Academy, Institute, University};
    }
    void filterOffersNamesCoveringTheWholeYear()
    {
        QFETCH(QString, year);
        QFETCH(QString, filter);
        QFETCH(QStringList, names);
        Fixture f(4, 2015);
        f.open();
        f.typeYear(year);
        // Taken after the year is typed and before the filter is applied, so the comparison at the
        // end concerns the filter alone.
        const QString label = f.period();
        f.filter(filter);
        QCOMPARE(f.offered(), names);
        QCOMPARE(f.schools()->currentIndex(), -1);
        QCOMPARE(f.period(), label);
    }

    void pickingANameShowsItsPeriod_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::newRow("second name")
            << QStringLiteral("2004") << Academy << QStringLiteral("с 15.06.2004 по 01.01.2010")
            << QDate(2004, 6, 15) << QDate(2010, 1, 1);
        // The newest name has no successor to end it, so its period is closed with the fixed date
        // 01.01.2100.
        QTest::newRow("last name runs to 2100")
            << QStringLiteral("2012") << University << QStringLiteral("с 01.01.2010 по 01.01.2100")
            << QDate(2010, 1, 1) << QDate(2100, 1, 1);
        QTest::newRow("first name")
            << QStringLiteral("2004") << Institute << QStringLiteral("с 01.09.1995 по 15.06.2004")
            << QDate(1995, 9, 1) << QDate(2004, 6, 15);
    }
    void pickingANameShowsItsPeriod()
    {
        QFETCH(QString, year);
        QFETCH(QString, name);
        QFETCH(QString, label);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        Fixture f(4, 2015);
        f.open();
        f.typeYear(year);
        f.pick(name);
        QCOMPARE(f.period(), QStringLiteral("Период выдачи документов: ") + label);
        // The state holds the new period as soon as the name is picked; OK has not been clicked
        // here.
        QCOMPARE(f.state.periodFrom, from);
        QCOMPARE(f.state.periodTo, to);
    }

    void incompleteOrInvalidYearTextChangesNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("noYear"); // "Фильтр" ignores it too
        QTest::newRow("three digits") << QStringLiteral("200") << false;
        QTest::newRow("four characters, no number") << QStringLiteral("20a5") << true;
        // Four digits that convert to a number are still refused when the value is 0, since years
        // run from 1 to 9999.
        QTest::newRow("four characters, no year") << QStringLiteral("0000") << true;
    }
    void incompleteOrInvalidYearTextChangesNothing()
    {
        QFETCH(QString, text);
        QFETCH(bool, noYear);
        // Starts from record 3 in 2010, where the list holds two names and the second is selected.
        // A rebuild would select the first one, so even one that offered the same names would be
        // noticed.
        Fixture f(3, 2010);
        f.open();
        QCOMPARE(f.schools()->currentText(), University);
        const QStringList before = f.offered();
        f.typeYear(text);
        QCOMPARE(f.year()->currentText(), text);
        QCOMPARE(f.offered(), before);
        QCOMPARE(f.schools()->currentText(), University);
        // For the three-digit text the filter button is not tried; the flag marks the rows in
        // which that button too must leave the list alone.
        if (!noYear)
            return;
        f.click("FilterButton");
        QCOMPARE(f.offered(), before);
        QCOMPARE(f.schools()->currentText(), University);
    }

    void completedYearRebuildsWithoutTouchingThePeriod()
    {
        Fixture f(3, 2010);
        f.open();
        const QString label = f.period();
        f.typeYear(QStringLiteral("200"));
        // The fourth digit is sent on its own to show that it triggers the rebuild: "200" leaves
        // the list as it was, "2005" replaces it.
        QTest::keyClick(f.year()->lineEdit(), Qt::Key_5);
        QCOMPARE(f.offered(), (QStringList{College, Academy}));
        QCOMPARE(f.schools()->currentText(), College);
        // The college is now selected, yet the label still shows the university's period, because
        // the label follows a pick and not the selection made by a rebuild.
        QCOMPARE(f.period(), label);
    }

    void okStoresTheChoice_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("id");
        QTest::newRow("a listed year") << QStringLiteral("2007") << Academy << 2;
        // 1985 goes to the file and the state as typed, although the year list starts at 1991.
        QTest::newRow("a year below 1991 is stored as typed")
            << QStringLiteral("1985") << University << 3;
    }
    void okStoresTheChoice()
    {
        QFETCH(QString, year);
        QFETCH(QString, name);
        QFETCH(int, id);
        Fixture f(4, 2015);
        f.open();
        f.typeYear(year);
        f.pick(name);
        f.click("SpeedButton1");
        QCOMPARE(readBytes(f.attribPath()), attribBytes(id, year.toInt()));
        // Four CR LF pairs mean that the last line is ended as well.
        QCOMPARE(readBytes(f.attribPath()).count("\r\n"), 4);
        QCOMPARE(f.state.currentSchoolId, id);
        QCOMPARE(f.state.currentYear, year.toInt());
        QCOMPARE(f.stored, 1);
        QVERIFY(!f.form->isVisible());
        QVERIFY(f.op.messages.isEmpty());

        InstitutionAttributes back;
        QCOMPARE(readAttribFile(f.attribPath(), QStringLiteral("Attrib.xml"), back), QString());
        QCOMPARE(back.schoolId, id);
        // Reading raises years below 1991 to 1991: the stored 1985 comes back as 1991, while 2007
        // comes back unchanged.
        QCOMPARE(back.year, qMax(year.toInt(), 1991));
    }

    void cancelLeavesFileAndValues()
    {
        Fixture f(4, 2015);
        // The "old" lines and the missing final line end cannot come from attribFileContent, so
        // rewriting the file would show even if the id and year stayed the same.
        writeBytes(f.attribPath(), QByteArray("old\r\n4\r\nold\r\n2015"));
        f.open();
        f.typeYear(QStringLiteral("2005"));
        f.pick(Academy);
        f.click("SpeedButton2");
        QVERIFY(!f.form->isVisible());
        QCOMPARE(readBytes(f.attribPath()), QByteArray("old\r\n4\r\nold\r\n2015"));
        QCOMPARE(f.state.currentSchoolId, 4);
        QCOMPARE(f.state.currentYear, 2015);
        QCOMPARE(f.stored, 0);
    }

    void okRefusesAnIncompleteChoice_data()
    {
        QTest::addColumn<bool>("filterFirst");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("message");
        // The year is valid here. The filter leaves the index at -1, so OK has no institution to
        // store and asks for one.
        QTest::newRow("no entry selected after the filter")
            << true << QStringLiteral("2005")
            << QStringLiteral("Не выбрано учреждение образования: выберите его наименование в "
                              "списке.");
        // A year that is no number does not rebuild the list, so an institution stays selected and
        // the message concerns the year alone.
        QTest::newRow("year is no number")
            << false << QStringLiteral("20x5")
            << QStringLiteral("Год выдачи документов \"20x5\" указан неверно: ожидается целое "
                              "число от 1 до 9999.");
        QTest::newRow("year is no calendar year")
            << false << QStringLiteral("0000")
            << QStringLiteral("Год выдачи документов \"0000\" указан неверно: ожидается целое "
                              "число от 1 до 9999.");
    }
    void okRefusesAnIncompleteChoice()
    {
        QFETCH(bool, filterFirst);
        QFETCH(QString, year);
        QFETCH(QString, message);
        Fixture f(4, 2015);
        // Stored before the dialog opens, so that the refused OK can be shown to have left the
        // file as it was.
        writeBytes(f.attribPath(), attribBytes(4, 2015));
        f.open();
        f.typeYear(year);
        // Applied after the year, because typing a complete year rebuilds the list and would
        // select an entry again.
        if (filterFirst)
            f.filter(QString());
        f.click("SpeedButton1");
        QCOMPARE(f.op.messages, QStringList{message});
        QVERIFY(f.form->isVisible());
        QCOMPARE(readBytes(f.attribPath()), attribBytes(4, 2015));
        QCOMPARE(f.state.currentSchoolId, 4);
        QCOMPARE(f.state.currentYear, 2015);
        QCOMPARE(f.stored, 0);
    }

    void failedWriteKeepsTheDialogAndTheValues_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("Files folder missing") << false;
        QTest::newRow("Files folder read-only") << true;
    }
    void failedWriteKeepsTheDialogAndTheValues()
    {
        QFETCH(bool, readOnly);
        Fixture f(4, 2015);
        if (readOnly) {
            writeBytes(f.attribPath(), attribBytes(4, 2015));
            // Without write permission on the folder no file can be created or renamed inside it.
            // The stored file is written before this step for the same reason.
            QFile::setPermissions(f.filesDir(), QFile::ReadOwner | QFile::ExeOwner);
            // Some users, such as root, are not bound by folder permissions. If a trial file can
            // be created, the fault cannot be produced, so the permissions are restored and the
            // row is skipped.
            QFile probe(QDir(f.filesDir()).filePath(QStringLiteral("probe")));
            if (probe.open(QIODevice::WriteOnly)) {
                probe.close();
                probe.remove();
                QFile::setPermissions(f.filesDir(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                QSKIP("the permissions of the folder do not bind this user");
            }
        } else {
            // Here the folder is gone even before the dialog opens; opening and picking still work
            // because the names come from the classifiers in memory.
            QDir(f.filesDir()).removeRecursively();
        }
        f.open();
        f.typeYear(QStringLiteral("2005"));
        f.pick(Academy);
        f.click("SpeedButton1");
        QCOMPARE(f.op.messages.size(), 1);
        QVERIFY(f.op.messages.first().startsWith(QStringLiteral("Не удалось записать файл")));
        QVERIFY(f.op.messages.first().contains(QStringLiteral("VUZAttrib.xml")));
        QVERIFY(f.form->isVisible());
        QCOMPARE(f.state.currentSchoolId, 4);
        QCOMPARE(f.state.currentYear, 2015);
        QCOMPARE(f.stored, 0);
        if (readOnly) {
            // Write permission is given back so that the temporary folder can delete its contents.
            QFile::setPermissions(f.filesDir(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QCOMPARE(readBytes(f.attribPath()), attribBytes(4, 2015));
        }
    }
};

QTEST_MAIN(InstitutionDialogTest)
#include "tst_gui_institution_dialog.moc"
