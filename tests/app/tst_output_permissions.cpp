// Who may read what veritan-cli writes. Every file made from a register (the exchange file, the
// reports, a merge result, the register saved or imported, its ".temp" copy) is as private as the
// files it comes from, and no more open than the umask lets a new file be.
#include "io/Cp1251.h"
#include "register/RegisterFile.h"
#include "support/CliRunner.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace veritan;
using namespace veritan::test;
using namespace Qt::StringLiterals;

namespace {

// Runs the program once for each table row in a freshly emptied folder and compares the mode bits
// of the files it writes with those the row expects. A row gives the umask, the sources with their
// bytes and modes, the arguments and the expected outputs. The test function writes the sources,
// sets their modes, runs the command under the row's umask and then stats the outputs by name. The
// umask belongs to the whole process, so it is changed just around the run and put back before a
// failed check can leave the function.
struct Source
{
    QString name;
    QByteArray bytes;
    // Octal permission bits, set with chmod after the file is written, so the umask of the test
    // run has no part in them.
    int mode;
};

struct Output
{
    QString name;
    // The exact bits expected, not an upper limit: an output more private than this fails too.
    int mode;
};

// The number fills both the first and the eleventh field, so two calls with the same number give
// identical lines. The duplicate rows depend on that.
QByteArray record(const QString& num)
{
    return recordLine({num, u"0"_s, u"0"_s, u"Иванов"_s, u"Иван"_s, u"Иванович"_s, u"2001"_s,
                       u"2006"_s, u"30.06.2006"_s, u"АБ"_s, num, u"-"_s, u"Правоведение"_s, u"-"_s,
                       u"Юрист"_s, u"1"_s});
}

// The heading line comes first and each line, the last included, ends in CR LF.
QByteArray registerBytes(const QStringList& numbers)
{
    QByteArray bytes = cp1251::encode(registerHeading()) + "\r\n";
    for (const QString& n : numbers)
        bytes += record(n) + "\r\n";
    return bytes;
}

// An older file whose two records are of one document: the import reports them.
QByteArray tarvikBytes()
{
    // As in record(), the number stands in two fields (the first, after an R, and the tenth), so
    // equal numbers give equal records.
    const auto legacy = [](const QString& num) {
        return joinedFields({u"R"_s + num, u"Диплом"_s, u"Петров"_s, u"Пётр"_s, u"Петрович"_s,
                             u"1999"_s, u"2004"_s, u"30.06.2004"_s, u"А"_s, num, u"1"_s, u"1"_s,
                             u"1"_s, u"1"_s});
    };
    QByteArray bytes;
    for (const QString& line :
         {u"~VUZ~"_s, joinedFields({u"1"_s, u"Лесногорский институт экономики и права"_s}),
          u"~DIP~"_s, legacy(u"1"_s), legacy(u"1"_s)})
        bytes += cp1251::encode(line) + "\r\n";
    return bytes;
}

// No documents at all: the row that uses it looks at the mode of the register saved from it, not
// at its records.
const QByteArray EmptyExchange =
    "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<diploms>\r\n</diploms>\r\n";

// Gives -1 when the file cannot be examined. No expected mode is negative, so an output that was
// not written fails the comparison instead of passing unnoticed.
int modeOf(const QString& path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // Drops the file type but keeps the set-id and sticky bits, so an output that gained one of
    // them would fail as well.
    return int(st.st_mode & 07777);
}

} // namespace

// QTest keeps column values through Qt's meta-type system, and this macro has to stand outside the
// unnamed namespace that holds the structs.
Q_DECLARE_METATYPE(QList<Source>)
Q_DECLARE_METATYPE(QList<Output>)

class OutputPermissionsTest : public QObject
{
    Q_OBJECT

    TempApp m_app;
    // One folder serves all the rows; init() empties it between them.
    QTemporaryDir m_work;

    QString work(const QString& name) const { return m_work.filePath(name); }

private Q_SLOTS:
    // QTest calls this before each row. Without it an Error.txt left by one row could pass for the
    // output of the next. removeRecursively deletes the folder itself too, hence the mkpath after
    // it.
    void init()
    {
        QDir(m_work.path()).removeRecursively();
        QDir().mkpath(m_work.path());
    }

    // New outputs are expected to have read and write for the owner, and for group and others the
    // bits that every source grants and the umask does not clear. With a register of 0660 and
    // umask 022 that gives 0640.
    void outputsAsPrivateAsTheirSources_data()
    {
        QTest::addColumn<int>("umask");
        QTest::addColumn<QList<Source>>("sources");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QList<Output>>("outputs");

        const QByteArray plain = registerBytes({u"1"_s, u"2"_s});
        // Record 2 stands twice, which is what makes the commands write Error.txt.
        const QByteArray twice = registerBytes({u"1"_s, u"2"_s, u"2"_s});
        const QString stats = u"Сводная информация по uni.diplom.txt"_s;
        QTest::newRow("export of a private register")
            << 022 << QList<Source>{{u"uni.diplom"_s, plain, 0600}}
            << QStringList{u"export"_s, u"uni.diplom"_s}
            << QList<Output>{{u"Export_uni.xml"_s, 0600}};
        QTest::newRow("duplicate report of an open")
            << 022 << QList<Source>{{u"uni.diplom"_s, twice, 0600}}
            << QStringList{u"open"_s, u"uni.diplom"_s} << QList<Output>{{u"Error.txt"_s, 0600}};
        QTest::newRow("statistics report")
            << 022 << QList<Source>{{u"uni.diplom"_s, plain, 0600}}
            << QStringList{u"stats"_s, u"uni.diplom"_s} << QList<Output>{{stats, 0600}};
        QTest::newRow("save in place and its .temp copy")
            << 022 << QList<Source>{{u"uni.diplom"_s, twice, 0600}}
            << QStringList{u"save"_s, u"uni.diplom"_s}
            << QList<Output>{
                   {u"uni.diplom"_s, 0600}, {u"uni.diplom.temp"_s, 0600}, {u"Error.txt"_s, 0600}};
        // No uni.diplom exists beforehand, so the new register can take its privacy from the
        // exchange file alone.
        QTest::newRow("save of an exchange file")
            << 022 << QList<Source>{{u"uni.xml"_s, EmptyExchange, 0600}}
            << QStringList{u"save"_s, u"uni.xml"_s} << QList<Output>{{u"uni.diplom"_s, 0600}};
        QTest::newRow("import of a private older file")
            << 022 << QList<Source>{{u"old.tarvik"_s, tarvikBytes(), 0600}}
            << QStringList{u"import"_s, u"old.tarvik"_s}
            << QList<Output>{{u"old.diplom"_s, 0600}, {u"Error.txt"_s, 0600}};
        // The narrowest of the sources: the group reads the one, others the other.
        QTest::newRow("merge result")
            << 022
            << QList<Source>{{u"a.diplom"_s, registerBytes({u"1"_s}), 0640},
                             {u"b.diplom"_s, registerBytes({u"2"_s}), 0604}}
            << QStringList{u"merge"_s, u"res"_s, u"a.diplom"_s, u"b.diplom"_s}
            << QList<Output>{{u"res.diplom"_s, 0600}};
        // Both registers hold record 1, so the merge writes its report: 0644 and 0640 have 0640 in
        // common.
        QTest::newRow("merge report")
            << 022
            << QList<Source>{{u"a.diplom"_s, registerBytes({u"1"_s}), 0644},
                             {u"b.diplom"_s, registerBytes({u"1"_s}), 0640}}
            << QStringList{u"merge"_s, u"res"_s, u"a.diplom"_s, u"b.diplom"_s}
            << QList<Output>{{u"Error.txt"_s, 0640}};
        // What the register lets the group read stays readable to it; the umask narrows more.
        QTest::newRow("group reader kept") << 022 << QList<Source>{{u"uni.diplom"_s, plain, 0640}}
                                           << QStringList{u"export"_s, u"uni.diplom"_s}
                                           << QList<Output>{{u"Export_uni.xml"_s, 0640}};
        // The register saved over itself keeps the permissions its owner gave it (the umask
        // is for new files); what is made from it follows the umask.
        QTest::newRow("umask narrower than the register")
            << 077 << QList<Source>{{u"uni.diplom"_s, twice, 0644}}
            << QStringList{u"save"_s, u"uni.diplom"_s}
            << QList<Output>{{u"uni.diplom"_s, 0644}, {u"Error.txt"_s, 0600}};
        // The register keeps its group write bit, which the umask would clear in a new file; the
        // report made from it loses that bit, 0660 becoming 0640.
        QTest::newRow("register shared by a group of operators")
            << 022 << QList<Source>{{u"uni.diplom"_s, twice, 0660}}
            << QStringList{u"save"_s, u"uni.diplom"_s}
            << QList<Output>{{u"uni.diplom"_s, 0660}, {u"Error.txt"_s, 0640}};
        // Only group and others are narrowed: the owner may change what it made.
        QTest::newRow("register read-only for its owner")
            << 022 << QList<Source>{{u"uni.diplom"_s, plain, 0440}}
            << QStringList{u"stats"_s, u"uni.diplom"_s} << QList<Output>{{stats, 0640}};
    }
    void outputsAsPrivateAsTheirSources()
    {
        // This local variable hides the system call of the same name, which is why the calls below
        // are written with "::".
        QFETCH(int, umask);
        QFETCH(QList<Source>, sources);
        QFETCH(QStringList, args);
        QFETCH(QList<Output>, outputs);
        for (const Source& s : sources) {
            writeBytes(work(s.name), s.bytes);
            QVERIFY(::chmod(QFile::encodeName(work(s.name)).constData(), mode_t(s.mode)) == 0);
        }
        // Set after the sources are written and restored straight after the run, ahead of the
        // checks: a failing QVERIFY2 returns at once and would leave the mask to the later rows.
        const mode_t before = ::umask(mode_t(umask));
        const CliRun r = runCli(m_app.filesDir(), m_work.path(), args);
        ::umask(before);
        // A merge is let off the exit code check, since one of its rows is meant to end in
        // duplicates; the modes of its outputs still decide the row.
        QVERIFY2(r.exitCode == 0 || args.first() == u"merge"_s, qPrintable(r.err));
        for (const Output& o : outputs)
            QVERIFY2(modeOf(work(o.name)) == o.mode,
                     qPrintable(o.name + u": "_s + QString::number(modeOf(work(o.name)), 8) +
                                u" for "_s + QString::number(o.mode, 8) + u"; "_s + r.err));
    }
};

// The guiless form starts a core application, so the test needs no display.
QTEST_GUILESS_MAIN(OutputPermissionsTest)
#include "tst_output_permissions.moc"
