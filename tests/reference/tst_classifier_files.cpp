// The reference files read at start: levels.xml and types.xml, Schools.xml, Attrib.xml,
// Columns.xml, and how loadClassifiers reacts to a missing or faulty one.
// The case tables use plain UTF-8 literals.
#undef QT_NO_CAST_FROM_ASCII

#include "io/Cp1251.h"
#include "reference/ClassifierFiles.h"
#include "reference/ClassifierLoader.h"
#include "support/Fixtures.h"
#include "support/ScriptedOperator.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace veritan;
using namespace veritan::test;

namespace {
const QString XmlDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>");
}

// Each reader test writes a file, reads it back through the function under test and checks both
// the message and the values. An empty message means success. The load tests further down go
// through loadClassifiers on a whole application directory instead. On disk the names begin with
// VUZ, while messages must show the short name passed as the second argument.
class ClassifierFilesTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The directory is shared by all tests of the class and the rows of a table reuse one file
    // name, so a row relies on the write replacing what the row before it left.
    QString file(const QString& name, const QStringList& lines)
    {
        const QString path = m_dir.filePath(name);
        writeCp1251Lines(path, lines);
        return path;
    }

private Q_SLOTS:
    // In a row with an error, names and ids are only placeholders: classifierXml() compares them
    // just when error is empty.
    void classifierXml_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<QString>("error"); // a part of the message, empty when read

        // Both children are taken, in file order, though only one is called Level. The ids 1 and 7
        // also show that ids need not follow one another.
        QTest::newRow("child element names are not looked at")
            << QStringList{XmlDeclaration,
                           "<DiplomOptions>",
                           "<EducationLevels>",
                           "<Level id=\"1\" name=\"высшее/специалист\"/>",
                           "<Anything id=\"7\" name=\"среднее специальное\"/>",
                           "</EducationLevels>",
                           "</DiplomOptions>"}
            << QStringList{"высшее/специалист", "среднее специальное"} << QList<int>{1, 7}
            << QString();
        // Records stand before, inside and after the section. Only id 2, inside EducationLevels,
        // may come through; ids 1 and 3 would show that the reader looked beyond it.
        QTest::newRow("other children of the document element are ignored")
            << QStringList{XmlDeclaration,
                           "<DiplomOptions>",
                           "<DocumentTypes><Type id=\"1\" name=\"Диплом\"/></DocumentTypes>",
                           "<EducationLevels><Level id=\"2\" name=\"бакалавр\"/></EducationLevels>",
                           "<Other><Level id=\"3\" name=\"чужой\"/></Other>",
                           "</DiplomOptions>"}
            << QStringList{"бакалавр"} << QList<int>{2} << QString();
        // A second section is neither appended nor put in place of the first: the result is id 1
        // alone.
        QTest::newRow("only the first section counts")
            << QStringList{XmlDeclaration, "<DiplomOptions>",
                           "<EducationLevels><Level id=\"1\" name=\"первый\"/></EducationLevels>",
                           "<EducationLevels><Level id=\"2\" name=\"второй\"/></EducationLevels>",
                           "</DiplomOptions>"}
            << QStringList{"первый"} << QList<int>{1} << QString();
        // The list handed to the reader already holds an entry, so the empty result here also
        // proves that a successful read clears what was there.
        QTest::newRow("an empty section gives no levels")
            << QStringList{XmlDeclaration, "<DiplomOptions><EducationLevels/></DiplomOptions>"}
            << QStringList{} << QList<int>{} << QString();
        QTest::newRow("missing name attribute")
            << QStringList{XmlDeclaration,      "<DiplomOptions>",    "<EducationLevels>",
                           "<Level id=\"1\"/>", "</EducationLevels>", "</DiplomOptions>"}
            << QStringList{} << QList<int>{}
            << QStringLiteral("\"levels.xml\", строка 4: у записи нет атрибута id или name");
        // Gives the same message as a missing name; the reader does not say which of the two
        // attributes is absent.
        QTest::newRow("missing id attribute")
            << QStringList{XmlDeclaration,        "<DiplomOptions>",    "<EducationLevels>",
                           "<Level name=\"x\"/>", "</EducationLevels>", "</DiplomOptions>"}
            << QStringList{} << QList<int>{}
            << QStringLiteral("\"levels.xml\", строка 4: у записи нет атрибута id или name");
        // The attribute is present but holds a word, which has a message of its own, apart from
        // that for a missing attribute.
        QTest::newRow("non-numeric id")
            << QStringList{XmlDeclaration,       "<DiplomOptions>",
                           "<EducationLevels>",  "<Level id=\"один\" name=\"x\"/>",
                           "</EducationLevels>", "</DiplomOptions>"}
            << QStringList{} << QList<int>{}
            << QStringLiteral("\"levels.xml\", строка 4: атрибут id не является числом");
        QTest::newRow("malformed XML")
            << QStringList{XmlDeclaration, "<DiplomOptions>", "<EducationLevels>",
                           "<Level id=\"1\" name=\"x\">", "</EducationLevels>"}
            << QStringList{} << QList<int>{}
            << QStringLiteral("\"levels.xml\", строка 5, столбец 18: нарушена разметка XML");
        QTest::newRow("Windows-1251 text without its encoding declared")
            << QStringList{"<DiplomOptions>",
                           "<EducationLevels>",
                           "<Level id=\"1\" name=\"x\"/>",
                           "<Level id=\"2\" name=\"x\"/>",
                           "<Level id=\"3\" name=\"бакалавр\"/>",
                           "</EducationLevels>",
                           "</DiplomOptions>"}
            << QStringList{} << QList<int>{}
            << QStringLiteral("\"levels.xml\", строка 5, столбец 21: текст не в кодировке UTF-8");
        QTest::newRow("cut short")
            << QStringList{XmlDeclaration, "<DiplomOptions>", "<EducationLevels>"} << QStringList{}
            << QList<int>{} << QStringLiteral("\"levels.xml\", строка 4: файл XML обрывается");
        // The entity is harmless and would give the name "y", yet the file is refused for the
        // declaration itself, before the record matters.
        QTest::newRow("a document type declaration is refused")
            << QStringList{XmlDeclaration, "<!DOCTYPE DiplomOptions [<!ENTITY x \"y\">]>",
                           "<DiplomOptions><EducationLevels>",
                           "<Level id=\"1\" name=\"&x;\"/></EducationLevels></DiplomOptions>"}
            << QStringList{} << QList<int>{}
            << QStringLiteral("объявления типа документа не допускаются");
        // The section and its record are in order here; the name of the document element alone
        // makes the file unusable.
        QTest::newRow("another document element")
            << QStringList{XmlDeclaration, "<Options><EducationLevels><Level id=\"1\" name=\"x\"/>"
                                           "</EducationLevels></Options>"}
            << QStringList{} << QList<int>{} << QStringLiteral("нет элемента DiplomOptions");
        // A section that is absent is an error, unlike the empty section above, which is a valid
        // list without entries.
        QTest::newRow("no section")
            << QStringList{XmlDeclaration, "<DiplomOptions/>"} << QStringList{} << QList<int>{}
            << QStringLiteral("нет элемента EducationLevels");
        // Only the file name is expected, so the wording for a file without content stays open.
        QTest::newRow("an empty file")
            << QStringList{} << QStringList{} << QList<int>{} << QStringLiteral("\"levels.xml\"");
    }
    // Success and failure are checked by separate branches, chosen by whether the row expects an
    // error.
    void classifierXml()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, names);
        QFETCH(QList<int>, ids);
        QFETCH(QString, error);
        // The list starts with an entry no row expects. A reader that appended instead of
        // replacing would return id 99 along with its own entries.
        QList<ClassifierEntry> read{ClassifierEntry{99, QStringLiteral("left over")}};
        const QString message =
            readClassifierXml(file(QStringLiteral("VUZlevels.xml"), lines),
                              QStringLiteral("levels.xml"), "EducationLevels", read);
        // On success the whole message must be empty, and names and ids are compared in order as
        // two lists.
        if (error.isEmpty()) {
            QCOMPARE(message, QString());
            QStringList readNames;
            QList<int> readIds;
            for (const ClassifierEntry& c : read) {
                readNames.append(c.name);
                readIds.append(c.id);
            }
            QCOMPARE(readNames, names);
            QCOMPARE(readIds, ids);
        } else {
            // The rows give only a part of the message, so this looks for it inside the text and
            // prints the full message on failure.
            QVERIFY2(message.contains(error), qPrintable(message));
            // Some rows, such as the one for the document type declaration, leave the file name
            // out of the expected part; checking it here covers them too. The pattern that follows
            // matches two lower-case Latin words with a blank between them, which the file and
            // element names in these messages do not form.
            QVERIFY(message.contains(QStringLiteral("levels.xml")));
            // Nothing of the XML reader's own English.
            QVERIFY2(!message.contains(QRegularExpression(QStringLiteral("[a-z]{3,} [a-z]{3,}"))),
                     qPrintable(message));
        }
    }

    // Each record is written as one joined string, so a single list comparison covers all four
    // fields and the order of the records.
    void schools_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("records"); // "Id|SchoolCode|ValidFrom|Name"
        QTest::addColumn<QString>("error");

        QTest::newRow("line 1 is skipped whatever it holds")
            << QStringList{"9 9 01.01.2000 Похожа на запись", "1 1 01.09.1991 Университет"}
            << QStringList{"1|1|01.09.1991|Университет"} << QString();
        // The second date is written 1.9.1999 and comes back as 01.09.1999: day and month may have
        // a single digit.
        QTest::newRow("empty lines are skipped")
            << QStringList{"<Классификатор>", "", "1 1 01.09.1991 А", "", "", "2 1 1.9.1999 Б", ""}
            << QStringList{"1|1|01.09.1991|А", "2|1|01.09.1999|Б"} << QString();
        // Only the first three blanks separate fields. All after the third is the name, including
        // its double blank and the blank at its end.
        QTest::newRow("a name with blanks is kept whole")
            << QStringList{"<>", "5 5 01.09.1995 Приозёрный  политехнический институт "}
            << QStringList{"5|5|01.09.1995|Приозёрный  политехнический институт "} << QString();
        // No records is not an error for this reader; the list is simply empty.
        QTest::newRow("only the heading") << QStringList{"<>"} << QStringList{} << QString();
        QTest::newRow("non-numeric id")
            << QStringList{"<>", "1 1 01.09.1991 А", "x1 1 01.09.1991 Б"} << QStringList{}
            << QStringLiteral("\"Schools.xml\", строка 3: код не является числом");
        QTest::newRow("non-numeric code")
            << QStringList{"<>", "1 один 01.09.1991 А"} << QStringList{}
            << QStringLiteral("\"Schools.xml\", строка 2: код учреждения не является числом");
        QTest::newRow("a date that is no date")
            << QStringList{"<>", "", "1 1 31.02.2003 А"} << QStringList{}
            << QStringLiteral("\"Schools.xml\", строка 3: дата не в форме ДД.ММ.ГГГГ");
        QTest::newRow("a date in another form")
            << QStringList{"<>", "1 1 2003-07-01 А"} << QStringList{}
            << QStringLiteral("\"Schools.xml\", строка 2: дата не в форме ДД.ММ.ГГГГ");
        // Only the file and the line are expected; which fault the message names for the missing
        // part is left open.
        QTest::newRow("no name part") << QStringList{"<>", "1 1 01.09.1991"} << QStringList{}
                                      << QStringLiteral("\"Schools.xml\", строка 2");
    }
    void schools()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, records);
        QFETCH(QString, error);
        QList<SchoolNameEntry> read;
        const QString message = readSchoolsFile(file(QStringLiteral("VUZSchools.xml"), lines),
                                                QStringLiteral("Schools.xml"), read);
        // After a failed read only the message is checked; the contents of the list are not looked
        // at.
        if (!error.isEmpty()) {
            QVERIFY2(message.contains(error), qPrintable(message));
            return;
        }
        QCOMPARE(message, QString());
        QStringList got;
        // The date is printed with two digits for day and month, so rows must give it that way in
        // records even where the file line has it shorter.
        for (const SchoolNameEntry& s : read)
            got.append(QString::number(s.id) + u'|' + QString::number(s.schoolCode) + u'|' +
                       s.validFrom.toString(QStringLiteral("dd.MM.yyyy")) + u'|' + s.name);
        QCOMPARE(got, records);
    }

    void attrib_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("schoolId");
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("error");
        const QString h1 = QStringLiteral("<код учебного заведения по справочнику>");
        const QString h3 = QStringLiteral("<актуальная год выдачи документов>");
        QTest::newRow("read as written")
            << QStringList{h1, "6", h3, "2009"} << 6 << 2009 << QString();
        // 1985 becomes 1991 without a message: a year that is too early is corrected, not
        // reported.
        QTest::newRow("a year before 1991 is raised")
            << QStringList{h1, "3", h3, "1985"} << 3 << 1991 << QString();
        QTest::newRow("fewer than four lines")
            << QStringList{h1, "3", h3} << 1 << 2007
            << QStringLiteral("\"Attrib.xml\", строка 4: в файле должно быть четыре строки");
        QTest::newRow("an id that is no number")
            << QStringList{h1, "три", h3, "2009"} << 1 << 2007
            << QStringLiteral("\"Attrib.xml\", строка 2: код учреждения не является числом");
        QTest::newRow("a year that is no number")
            << QStringList{h1, "3", h3, "2009 г."} << 1 << 2007
            << QStringLiteral("\"Attrib.xml\", строка 4: год не является числом");
    }
    void attrib()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, schoolId);
        QFETCH(int, year);
        QFETCH(QString, error);
        InstitutionAttributes read;
        const QString message = readAttribFile(file(QStringLiteral("VUZAttrib.xml"), lines),
                                               QStringLiteral("Attrib.xml"), read);
        QVERIFY2(error.isEmpty() ? message.isEmpty() : message.contains(error),
                 qPrintable(message));
        // These two comparisons run for failed reads as well, which is what shows that a fault
        // leaves the attributes unchanged.
        QCOMPARE(read.schoolId, schoolId);
        QCOMPARE(read.year, year);
    }

    // Reference files written elsewhere: lines ended by a lone CR or LF, a byte-order mark.
    void attribLineEnds_data()
    {
        QTest::addColumn<QByteArray>("ending");
        QTest::addColumn<QByteArray>("mark");
        QTest::newRow("CR") << QByteArray("\r") << QByteArray();
        QTest::newRow("LF") << QByteArray("\n") << QByteArray();
        // The three bytes are the UTF-8 mark, but the text after them is still Windows-1251: the
        // mark must not change how the file is read.
        QTest::newRow("byte-order mark") << QByteArray("\r\n") << QByteArray("\xEF\xBB\xBF");
    }
    void attribLineEnds()
    {
        QFETCH(QByteArray, ending);
        QFETCH(QByteArray, mark);
        const QString path = m_dir.filePath(QStringLiteral("VUZAttrib.xml"));
        // The content is put together as bytes so that the row decides the line ending and what
        // comes first. With a lone CR, a reader that splits only at LF would see one line and
        // report too few.
        writeBytes(path, mark + cp1251::encode(u"<код учебного заведения по справочнику>") +
                             ending + "6" + ending +
                             cp1251::encode(u"<актуальная год выдачи документов>") + ending +
                             "2009" + ending);
        InstitutionAttributes read;
        QCOMPARE(readAttribFile(path, QStringLiteral("Attrib.xml"), read), QString());
        QCOMPARE(read.schoolId, 6);
        QCOMPARE(read.year, 2009);
    }

    // Position in the string is the column number, and 1 means visible.
    void columns_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("visible"); // one character per column
        QTest::addColumn<bool>("fault");
        QTest::newRow("all sixteen given")
            << QStringList{"[Видимость столбцов]", "1010101010101010"} << "1010101010101010"
            << false;
        // The array is all true before the read, so columns 4 to 15 must be switched off actively
        // and not just left alone.
        QTest::newRow("a short line hides the columns it does not reach")
            << QStringList{"[Видимость столбцов]", "1111"} << "1111000000000000" << false;
        QTest::newRow("characters other than 1 hide")
            << QStringList{"", "1x1 0Y"} << "1010000000000000" << false;
        // The expected value is the one set before the read: a fault leaves the array untouched.
        QTest::newRow("one line only is a fault")
            << QStringList{"[Видимость столбцов]"} << "1111111111111111" << true;
    }
    void columns()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, visible);
        QFETCH(bool, fault);
        ColumnVisibility read;
        // Starting from all visible makes two things testable at once: hidden columns must be
        // cleared, and a failed read must change nothing.
        read.fill(true);
        const QString message = readColumnsFile(file(QStringLiteral("VUZColumns.xml"), lines),
                                                QStringLiteral("Columns.xml"), read);
        // The row says only whether there is a fault, so an empty message and the flag must
        // exclude each other.
        QCOMPARE(!message.isEmpty(), fault);
        if (fault)
            QVERIFY(message.contains(QStringLiteral("\"Columns.xml\", строка 2")));
        QString got;
        for (bool v : read)
            got += v ? u'1' : u'0';
        QCOMPARE(got, visible);
    }

    // The two settings files written by the dialogs read back to the values written.
    void settingsFilesReadBack()
    {
        const QString attrib = m_dir.filePath(QStringLiteral("VUZAttrib.xml"));
        // The year lies above 1991; an earlier one would be raised on reading and would not come
        // back as written.
        writeBytes(attrib, attribFileContent({42, 2011}));
        InstitutionAttributes a;
        QCOMPARE(readAttribFile(attrib, QStringLiteral("Attrib.xml"), a), QString());
        QCOMPARE(a.schoolId, 42);
        QCOMPARE(a.year, 2011);

        ColumnVisibility v{};
        // The first column, one in the middle and the last: a shift by one or a line cut short
        // would show at the ends.
        v[0] = v[5] = v[15] = true;
        const QString columns = m_dir.filePath(QStringLiteral("VUZColumns.xml"));
        writeBytes(columns, columnsFileContent(v));
        // The file is also compared byte for byte, since a reader and a writer that shared the
        // same mistake would still agree with each other. Both lines end with CR LF.
        QCOMPARE(readBytes(columns),
                 cp1251::encode(u"[Видимость столбцов]") + "\r\n1000010000000001\r\n");
        ColumnVisibility back{};
        QCOMPARE(readColumnsFile(columns, QStringLiteral("Columns.xml"), back), QString());
        QCOMPARE(back, v);
    }

    void loadMissingClassifier_data()
    {
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("message");
        // Here LF comes before CR inside the message; the comparison is exact, so the order
        // matters.
        QTest::newRow("levels")
            << "VUZlevels.xml"
            << QStringLiteral("Файл настроек \"levels.xml\" не найден в каталоге \"Files\"\n\r"
                              "Загрузить файл можно с сайта Сантор");
        QTest::newRow("types")
            << "VUZtypes.xml"
            << QStringLiteral("Файл настроек \"types.xml\" не найден в каталоге \"Files\"\n\r"
                              "Загрузить файл можно с сайта Сантор");
        // The institutions have a message of their own, which names neither the file nor its
        // directory.
        QTest::newRow("institutions")
            << "VUZSchools.xml"
            << QStringLiteral("Внимание! Отсутствует справочник учебных "
                              "заведений! Дальнейшая работа невозможна!!");
    }
    void loadMissingClassifier()
    {
        QFETCH(QString, removed);
        QFETCH(QString, message);
        TempApp app;
        // The sample directory loads without a message, so the removed file is the only cause of
        // what follows. Checking the removal makes a misspelt name fail here.
        QVERIFY(QFile::remove(QDir(app.filesDir()).filePath(removed)));
        Classifiers c;
        ScriptedOperator op;
        const LoadedSettings s = loadClassifiers(app.location(), c, op);
        QVERIFY(!s.ok);
        QCOMPARE(op.messages, QStringList{message});
    }

    // The starting point for the other load tests: the sample directory has no settings files, and
    // their absence is reported by the returned fields alone, without a message.
    void loadSampleFiles()
    {
        TempApp app;
        Classifiers c;
        ScriptedOperator op;
        const LoadedSettings s = loadClassifiers(app.location(), c, op);
        QVERIFY(s.ok);
        QCOMPARE(op.messages, QStringList());
        QCOMPARE(c.levels.size(), 5);
        // This is a position in the list, not an id. It agrees with the number 10 that
        // DocTypeIndexOf gives for this legacy name.
        QCOMPARE(c.docTypes.at(10).name, QStringLiteral("Диплом магистра"));
        QCOMPARE(c.SchoolNameById(6), QStringLiteral("Приозёрный политехнический университет"));
        QVERIFY(!s.columns);
        QVERIFY(s.attributesMissing);
        QCOMPARE(s.attributes.schoolId, 1);
        QCOMPARE(s.attributes.year, 2007);
    }

    // A faulty settings file is named in a message and treated as missing; start goes on.
    void loadFaultySettings_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("message");
        QTest::newRow("Attrib.xml too short")
            << "VUZAttrib.xml" << QStringList{"<код>", "5"}
            << QStringLiteral("Ошибка в файле настроек \"Attrib.xml\", строка 3: в файле должно "
                              "быть четыре строки");
        QTest::newRow("Attrib.xml year no number")
            << "VUZAttrib.xml" << QStringList{"<код>", "5", "<год>", "две тысячи"}
            << QStringLiteral("Ошибка в файле настроек \"Attrib.xml\", строка 4: год не является "
                              "числом");
        QTest::newRow("Columns.xml one line")
            << "VUZColumns.xml" << QStringList{"[Видимость столбцов]"}
            << QStringLiteral("Ошибка в файле настроек \"Columns.xml\", строка 2: нет строки "
                              "видимости столбцов");
        // The form is right but there is no month 13. This row is the only one in the table that
        // must stop the start.
        QTest::newRow("Schools.xml bad date")
            << "VUZSchools.xml" << QStringList{"<>", "1 1 01.13.1991 А"}
            << QStringLiteral("Ошибка в файле настроек \"Schools.xml\", строка 2: дата не в форме "
                              "ДД.ММ.ГГГГ");
    }
    void loadFaultySettings()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, lines);
        QFETCH(QString, message);
        TempApp app;
        // Puts the faulty file into an otherwise working directory, so the one message expected
        // below can come only from it.
        writeCp1251Lines(QDir(app.filesDir()).filePath(name), lines);
        Classifiers c;
        ScriptedOperator op;
        const LoadedSettings s = loadClassifiers(app.location(), c, op);
        QCOMPARE(op.messages, QStringList{message});
        if (name == u"VUZSchools.xml") {
            QVERIFY(!s.ok); // no work is possible without the institutions
            return;
        }
        QVERIFY(s.ok);
        // Holds for both settings files: the faulty one is treated as missing, and the other was
        // never in the sample directory. So columns stay unset and the attributes keep 1 and 2007
        // in each of these rows.
        QVERIFY(!s.columns); // all columns stay visible
        QVERIFY(s.attributesMissing);
        QCOMPARE(s.attributes.schoolId, 1);
        QCOMPARE(s.attributes.year, 2007);
    }

    // The counterpart of the faulty cases: valid settings reach the result of loadClassifiers with
    // the same corrections that the readers make.
    void loadSavedSettings()
    {
        TempApp app;
        writeCp1251Lines(QDir(app.filesDir()).filePath(QStringLiteral("VUZColumns.xml")),
                         {QStringLiteral("[Видимость столбцов]"), QStringLiteral("1111")});
        writeCp1251Lines(QDir(app.filesDir()).filePath(QStringLiteral("VUZAttrib.xml")),
                         {QStringLiteral("<код>"), QStringLiteral("6"), QStringLiteral("<год>"),
                          QStringLiteral("1985")});
        Classifiers c;
        ScriptedOperator op;
        const LoadedSettings s = loadClassifiers(app.location(), c, op);
        QVERIFY(s.ok);
        QCOMPARE(op.messages, QStringList());
        // Must come before the next lines, which look into the optional value.
        QVERIFY(s.columns);
        QCOMPARE(std::count(s.columns->begin(), s.columns->end(), true), 4);
        // The line "1111" covers indexes 0 to 3, so these are the last visible and the first
        // hidden column.
        QVERIFY((*s.columns)[3] && !(*s.columns)[4]);
        QVERIFY(!s.attributesMissing);
        QCOMPARE(s.attributes.schoolId, 6);
        // The file says 1985; the year is raised on this path too, and silently.
        QCOMPARE(s.attributes.year, 1991);
    }
};

// Runs the tests without a GUI application. The class with Q_OBJECT is defined in this source
// file, so its meta-object code has to be included after it.
QTEST_GUILESS_MAIN(ClassifierFilesTest)
#include "tst_classifier_files.moc"
