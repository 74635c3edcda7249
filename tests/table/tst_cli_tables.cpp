// veritan-cli import-table and export-table as a script runs them: what goes to standard
// output and standard error, the exit status, and that a refused table leaves the register as
// it was.
#include "io/Cp1251.h"
#include "reference/ClassifierFiles.h"
#include "register/DocumentRecord.h"
#include "support/CliRunner.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace veritan;
using namespace veritan::test;

namespace {

const QString RegisterHeading = u"<Список выданных документов>"_qs;

struct Folder
{
    TempApp app;
    QString path(const QString& name) const { return app.path(name); }
    QString writeRegister(const QStringList& lines = {}) const
    {
        const QString file = path(u"uni.diplom"_qs);
        writeCp1251Lines(file, QStringList{RegisterHeading} + lines);
        return file;
    }
    QString copyFixture(const QString& name) const
    {
        const QString to = path(name);
        QFile::copy(testDataPath(u"table/"_qs + name), to);
        return to;
    }
    // Level and type for every row of the dean's list, which lacks both.
    QString writeMap() const
    {
        const QString file = path(u"map.txt"_qs);
        writeCp1251Lines(file, {u"<Соответствие столбцов таблицы>"_qs,
                                u"Уровень образования\tзначение\tвысшее/бакалавр"_qs,
                                u"Тип документа\tзначение\tДиплом бакалавра"_qs});
        return file;
    }
    CliRun run(const QStringList& args) const { return runCli(app.filesDir(), app.appDir(), args); }
    QStringList registerLines() const
    {
        const QString text = cp1251::decode(readBytes(path(u"uni.diplom"_qs)));
        QStringList lines = text.split(u"\r\n"_qs, Qt::SkipEmptyParts);
        lines.removeAll(RegisterHeading);
        return lines;
    }
};

} // namespace

class CliTablesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void importWithMap_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xlsx") << u"dean_list.xlsx"_qs;
        QTest::newRow("ods") << u"dean_list.ods"_qs;
        QTest::newRow("xls") << u"dean_list.xls"_qs;
    }
    // The rows that pass are added and the register saved; the one that fails is named on
    // standard error with its row, column and reason, and written to the table of rejected rows.
    void importWithMap()
    {
        QFETCH(QString, file);
        Folder f;
        const QString reg = f.writeRegister();
        const QString table = f.copyFixture(file);
        const CliRun r = f.run({u"import-table"_qs, u"--map"_qs, f.writeMap(), u"--rejected"_qs,
                                u"rejected.csv"_qs, table, reg});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QDir::toNativeSeparators(reg) + u'\n');
        QVERIFY2(
            r.err.contains(u"Строка 7, столбец G (Номер): Номер документа слишком короткий!\n"_qs),
            qPrintable(r.err));
        QVERIFY(r.err.contains(u"Строк принято: 3, отклонено: 1\n"_qs));
        const QStringList lines = f.registerLines();
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(1).split(QChar(0x0F)).mid(3, 3),
                 (QStringList{u"Борисов"_qs, u"Глеб"_qs, u"Игоревич"_qs}));
        const QString rejected = QString::fromUtf8(readBytes(f.path(u"rejected.csv"_qs)));
        QVERIFY2(rejected.contains(u"7;4;Гусев;"_qs) &&
                     rejected.contains(u";Номер документа слишком короткий!\r\n"_qs),
                 qPrintable(rejected));
    }

    // A CSV of the student information system, without a map: every column is found by its
    // heading, the separator and the encoding are recognised and named, and a quoted cell
    // keeps its separator (its quotes go, as every save cleans them out of a field).
    void importCsvByItsHeadings()
    {
        Folder f;
        const QString reg = f.writeRegister();
        const CliRun r = f.run({u"import-table"_qs, f.copyFixture(u"sis_export.csv"_qs), reg});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.contains(u"CSV, разделитель «;», кодировка Windows-1251\n"_qs),
                 qPrintable(r.err));
        QVERIFY(r.err.contains(u"Строк принято: 2, отклонено: 0\n"_qs));
        const QStringList lines = f.registerLines();
        QCOMPARE(lines.size(), 2);
        const QStringList first = lines.at(0).split(QChar(0x0F));
        QCOMPARE(first.mid(3, 3), (QStringList{u"Жуков"_qs, u"Пётр"_qs, u"Ильич"_qs}));
        QVERIFY2(first.contains(u"Машины и аппараты; пищевые"_qs), qPrintable(lines.at(0)));
    }

    // A table refused as a whole, or an import that cannot start, changes nothing.
    void refused_data()
    {
        QTest::addColumn<QStringList>("args"); // TABLE and MAP stand for the files
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("fields the table lacks")
            << QStringList{u"import-table"_qs, u"TABLE"_qs, u"REG"_qs} << 1
            << u"не выбран ни столбец, ни общее значение для полей «Тип документа», «Уровень "
               "образования»"_qs;
        QTest::newRow("damaged table")
            << QStringList{u"import-table"_qs, u"CUT"_qs, u"REG"_qs} << 1
            << u"cut.xlsx\": файл не является архивом zip или архив повреждён"_qs;
        QTest::newRow("map naming a column the table lacks")
            << QStringList{u"import-table"_qs, u"--map"_qs, u"BADMAP"_qs, u"TABLE"_qs, u"REG"_qs}
            << 1 << u"в таблице нет столбца \"Группа\" для поля \"Специальность\""_qs;
        QTest::newRow("no register") << QStringList{u"import-table"_qs, u"--map"_qs, u"MAP"_qs,
                                                    u"TABLE"_qs, u"none.diplom"_qs}
                                     << 1 << u"none.diplom"_qs;
        QTest::newRow("option without value")
            << QStringList{u"import-table"_qs, u"TABLE"_qs, u"REG"_qs, u"--map"_qs} << 2
            << u"usage:"_qs;
        QTest::newRow("one file only") << QStringList{u"import-table"_qs, u"TABLE"_qs} << 2
                                       << u"import-table [--map MAPFILE]"_qs;
        QTest::newRow("export to an unknown kind")
            << QStringList{u"export-table"_qs, u"REG"_qs, u"out.txt"_qs} << 1
            << u"пишутся файлы .xlsx, .ods и .csv"_qs;
    }
    void refused()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        Folder f;
        const QString reg = f.writeRegister();
        const QByteArray before = readBytes(reg);
        const QByteArray xlsx = readBytes(testDataPath(u"table/dean_list.xlsx"_qs));
        writeBytes(f.path(u"cut.xlsx"_qs), xlsx.left(xlsx.size() / 3));
        writeCp1251Lines(f.path(u"bad.txt"_qs), {u"<Соответствие столбцов таблицы>"_qs,
                                                 u"Специальность\tстолбец\tГруппа"_qs});
        for (QString& a : args) {
            if (a == u"TABLE")
                a = f.copyFixture(u"dean_list.xlsx"_qs);
            else if (a == u"CUT")
                a = f.path(u"cut.xlsx"_qs);
            else if (a == u"REG")
                a = reg;
            else if (a == u"MAP")
                a = f.writeMap();
            else if (a == u"BADMAP")
                a = f.path(u"bad.txt"_qs);
        }
        const CliRun r = f.run(args);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        QCOMPARE(readBytes(reg), before);
        QVERIFY(!QFile::exists(reg + u".lock"_qs) || exitCode != 0);
    }

    // The list out as a table, the columns Columns.xml shows, and in again: the same records.
    void exportAndImportAgain()
    {
        Folder f;
        const QString fields =
            joinedFields({u"0012"_qs, u"1"_qs, u"3"_qs, u"Иванов"_qs, u"Пётр"_qs, u"Сергеевич"_qs,
                          u"2016"_qs, u"2020"_qs, u"30.06.2020"_qs, u"АБ"_qs, u"0123456"_qs,
                          u"-"_qs, u"Экономика"_qs, u"Финансы"_qs, u"Экономист"_qs, u"1"_qs});
        const QString reg = f.writeRegister({fields});
        const CliRun out = f.run({u"export-table"_qs, reg, u"list.xlsx"_qs});
        QCOMPARE(out.exitCode, 0);
        QCOMPARE(out.out, QDir::toNativeSeparators(f.path(u"list.xlsx"_qs)) + u'\n');
        QVERIFY2(out.err.contains(u"Сформирован файл"_qs), qPrintable(out.err));

        const QString empty = f.path(u"again.diplom"_qs);
        writeCp1251Lines(empty, {RegisterHeading});
        const CliRun in = f.run({u"import-table"_qs, f.path(u"list.xlsx"_qs), empty});
        QCOMPARE(in.exitCode, 0);
        QVERIFY2(in.err.contains(u"Строк принято: 1, отклонено: 0"_qs), qPrintable(in.err));
        QCOMPARE(cp1251::decode(readBytes(empty)).split(u"\r\n"_qs).at(1), fields);

        // Columns.xml hides all but the surname and the number.
        ColumnVisibility visible{};
        visible[Surname] = visible[DocNumber] = true;
        writeBytes(f.app.location().path(u"Columns.xml"_qs), columnsFileContent(visible));
        QCOMPARE(f.run({u"export-table"_qs, reg, u"list.csv"_qs}).exitCode, 0);
        QCOMPARE(readBytes(f.path(u"list.csv"_qs)),
                 QByteArray("\xEF\xBB\xBF") + u"Фамилия;Номер\r\nИванов;0123456\r\n"_qs.toUtf8());
    }
};

QTEST_GUILESS_MAIN(CliTablesTest)
#include "tst_cli_tables.moc"
