// The settings dialogs when their file cannot be written: the settings file's name taken by a
// folder, the Files folder replaced by a file while the dialog is open, a file size limit that
// stops the write part way. OK then shows a message naming the file, leaves what was stored as
// it was, stays open with the operator's choice, and changes no setting in use.
#undef QT_NO_CAST_FROM_ASCII

#include "reference/ClassifierFiles.h"
#include "reference/ui/ColumnsDialog.h"
#include "reference/ui/InstitutionDialog.h"
#include "reference/ui/SpecialityCatalogDialog.h"
#include "io/Cp1251.h"
#include "register/RegisterState.h"
#include "support/FileSizeLimit.h"
#include "support/CliProcess.h"
#include "support/Fixtures.h"
#include "support/ScriptedOperator.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <memory>
#include <optional>

#include <signal.h>
#include <sys/resource.h>

using namespace veritan;
using namespace veritan::test;

namespace {

// Puts three settings dialogs through three kinds of write failure with one test body, nine rows
// in all. The Fixture hides the differences between the dialogs: for each it knows the file name,
// the earlier content, how to make a choice and which button is OK. A row stores the earlier
// content, opens the dialog, makes a different choice, clicks OK under the fault and then checks
// the message, the folder, the state and the widgets. The order matters, since some faults must be
// in place before opening and others must come after the choice.
enum class Dialog { Attributes, Columns, Catalogue };
// The faults act at different moments: the folder takes the file's name before the dialog opens,
// the Files folder is replaced after the choice is made, and the size limit holds during the click
// on OK alone.
enum class Fault { NameIsAFolder, FilesIsAFile, SizeLimit };

// Plain literals convert to QString in this file because QT_NO_CAST_FROM_ASCII is undefined before
// the first Qt header is read.
const QString Institute = "Приозёрный политехнический институт";
const QString Academy = "Приозёрная политехническая академия";

Classifiers twoNames()
{
    Classifiers c;
    c.schools = {
        {1, 5, QDate(1995, 9, 1), Institute},
        {2, 5, QDate(2004, 6, 15), Academy},
    };
    c.rebuildIndexes();
    return c;
}

// Encodes each text in Windows-1251 and ends each line, the last one too, with CR LF. An empty
// list gives an empty array.
QByteArray crLfLines(const QStringList& texts)
{
    QByteArray out;
    for (const QString& t : texts)
        out += cp1251::encode(t) + "\r\n";
    return out;
}

struct Fixture
{
    // Id 1 and year 2004 match what earlier() stores for the attributes dialog, so file and state
    // agree before the choice.
    explicit Fixture(Dialog d) : dialog(d)
    {
        QDir().mkpath(filesDir());
        state.currentSchoolId = 1;
        state.currentYear = 2004;
    }
    QString filesDir() const { return dir.filePath("Files"); }
    SettingsLocation location() const { return SettingsLocation(dir.path(), filesDir()); }
    QString name() const
    {
        switch (dialog) {
        case Dialog::Attributes:
            return "Attrib.xml";
        case Dialog::Columns:
            return "Columns.xml";
        case Dialog::Catalogue:
            return "spec.xml";
        }
        // Reached for no listed value; it gives the function a result on every path.
        return {};
    }
    QString settingsPath() const { return location().path(name()); }
    // What was stored before the dialog opened.
    QByteArray earlier() const
    {
        switch (dialog) {
        case Dialog::Attributes:
            return attribFileContent(InstitutionAttributes{1, 2004});
        case Dialog::Columns: {
            ColumnVisibility all;
            all.fill(true);
            return columnsFileContent(all);
        }
        case Dialog::Catalogue:
            // One line with its fields parted by "~". Its code differs from the one choose()
            // picks, so the two can be told apart in the list afterwards.
            return crLfLines({"1-74 02 01~Агрономия~-~Агроном"});
        }
        return {};
    }

    void open()
    {
        switch (dialog) {
        case Dialog::Attributes:
            // Whatever the dialog, its callback adds to the same counter, so one check on stored
            // covers all three.
            form = std::make_unique<InstitutionDialog>(classifiers, state, location(), op,
                                                       [this] { ++stored; });
            break;
        case Dialog::Columns: {
            ColumnVisibility all;
            all.fill(true);
            form = std::make_unique<ColumnsDialog>(all, location(), op,
                                                   [this](const ColumnVisibility&) { ++stored; });
            break;
        }
        case Dialog::Catalogue:
            // The source catalogue is copied in before the dialog is constructed. The speciality
            // that choose() looks for is not in the earlier content, so it has to come from
            // elsewhere.
            QFile::copy(testDataPath("reference/spec_small.xls"), location().path("spec.xls"));
            form = std::make_unique<SpecialityCatalogDialog>(location(), op, [this] { ++stored; });
            break;
        }
        form->show();
    }
    // Finds a widget by object name and type, and gives null if either does not match.
    template <class T> T* child(const QString& name) const { return form->findChild<T*>(name); }

    // The operator's choice, different from what is stored.
    void choose() const
    {
        switch (dialog) {
        case Dialog::Attributes: {
            QComboBox* year = child<QComboBox>("Year_CB");
            year->lineEdit()->clear();
            // The academy's name is in force from 15.06.2004, so a completed 2007 offers it, and
            // both the year and the institution then differ from the stored 2004 and id 1.
            QTest::keyClicks(year->lineEdit(), "2007");
            QComboBox* schools = child<QComboBox>("SchoolName_CB");
            const int index = schools->findText(Academy);
            QVERIFY(index >= 0);
            schools->setCurrentIndex(index);
            // Setting the index in code does not emit activated(), so the signal is sent by hand
            // to make this count as the operator's choice.
            Q_EMIT schools->activated(index);
            break;
        }
        case Dialog::Columns:
            child<QCheckBox>("CheckBox4")->setChecked(false);
            child<QCheckBox>("CheckBox12")->setChecked(false);
            break;
        case Dialog::Catalogue: {
            QComboBox* specialities = child<QComboBox>("ComboBox1");
            // Matches the start of the entry, so the test depends on the code and not on the text
            // that may follow it.
            const int index = specialities->findText("1-40 01 01", Qt::MatchStartsWith);
            QVERIFY(index >= 0);
            specialities->setCurrentIndex(index);
            Q_EMIT specialities->activated(index);
            break;
        }
        }
    }
    // The choice is still shown.
    void checkChoiceShown(int catalogueRows) const
    {
        switch (dialog) {
        case Dialog::Attributes:
            QCOMPARE(child<QComboBox>("Year_CB")->currentText(), QString("2007"));
            QCOMPARE(child<QComboBox>("SchoolName_CB")->currentText(), Academy);
            break;
        case Dialog::Columns:
            // All boxes began checked and choose() cleared 4 and 12, so exactly those two must be
            // off.
            for (int k = 1; k <= ListColumnCount; ++k)
                QCOMPARE(child<QCheckBox>("CheckBox" + QString::number(k))->isChecked(),
                         k != 4 && k != 12);
            break;
        case Dialog::Catalogue: {
            const QAbstractItemModel* model = child<QTreeView>("dxTreeList1")->model();
            QCOMPARE(model->rowCount(), catalogueRows);
            QStringList codes;
            for (int r = 0; r < model->rowCount(); ++r)
                codes.append(model->index(r, 0).data().toString());
            // With one row expected, the chosen code must be that row. With two, the earlier code
            // must be there as well, in either order.
            QVERIFY2(codes.contains("1-40 01 01") &&
                         (catalogueRows == 1 || codes.contains("1-74 02 01")),
                     qPrintable(codes.join(", ")));
            break;
        }
        }
    }
    void clickOk() const
    {
        const char* ok = dialog == Dialog::Attributes ? "SpeedButton1"
                         : dialog == Dialog::Columns  ? "Button1"
                                                      : "Button2";
        child<QPushButton>(QString::fromLatin1(ok))->click();
    }

    Dialog dialog;
    QTemporaryDir dir;
    Classifiers classifiers = twoNames();
    RegisterState state;
    ScriptedOperator op;
    int stored = 0;
    // Held as QDialog, the common base, whose virtual destructor deletes the right type. Being
    // last, it goes before the members handed to the dialog.
    std::unique_ptr<QDialog> form;
};

} // namespace

class SettingsWriteFaultsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void okCannotWrite_data()
    {
        QTest::addColumn<Dialog>("dialog");
        QTest::addColumn<Fault>("fault");
        const QList<std::pair<const char*, Dialog>> dialogs{
            {"attributes", Dialog::Attributes},
            {"columns", Dialog::Columns},
            {"catalogue", Dialog::Catalogue},
        };
        const QList<std::pair<const char*, Fault>> faults{
            {"its name taken by a folder", Fault::NameIsAFolder},
            {"Files replaced by a file", Fault::FilesIsAFile},
            {"a size limit of one byte", Fault::SizeLimit},
        };
        // Pairs each dialog with each fault, three by three, and builds row names such as
        // "columns, a size limit of one byte".
        for (const auto& [dialogName, dialog] : dialogs)
            for (const auto& [faultName, fault] : faults)
                QTest::addRow("%s, %s", dialogName, faultName) << dialog << fault;
    }

    void okCannotWrite()
    {
        QFETCH(Dialog, dialog);
        QFETCH(Fault, fault);
        Fixture f(dialog);
        // What must survive the failed OK, by path.
        QString keptPath = f.settingsPath();
        QByteArray kept = f.earlier();
        if (fault == Fault::NameIsAFolder) {
            QVERIFY(QDir().mkpath(f.settingsPath()));
            // The file inside gives the folder content that can be checked later, so removing or
            // replacing the folder to make room for the settings file would be noticed.
            keptPath = QDir(f.settingsPath()).filePath("inside.txt");
            kept = "a file of the folder";
        }
        writeBytes(keptPath, kept);
        f.open();
        // A catalogue whose name is taken by a folder cannot be read either; that is told first.
        f.op.messages.clear();
        f.choose();
        // Done after the choice because opening needs the folder's contents. The path of Files
        // then leads to an ordinary file, so no settings file can exist below it, and that file is
        // what must survive.
        if (fault == Fault::FilesIsAFile) {
            QVERIFY(QDir(f.filesDir()).removeRecursively());
            keptPath = f.filesDir();
            kept = "not a folder";
            writeBytes(keptPath, kept);
        }
        // Taken once the fault is arranged and just before OK, so a later difference can come from
        // the click alone.
        const QMap<QString, QByteArray> filesBefore = folderFiles(f.filesDir());
        {
            // Left empty for the other faults. The inner block destroys the limit right after the
            // click, before the checks run.
            std::optional<FileSizeLimit> limit;
            if (fault == Fault::SizeLimit)
                limit.emplace(1);
            f.clickOk();
        }

        QCOMPARE(f.op.messages.size(), 1);
        const QString message = f.op.messages.first();
        QVERIFY2(message.contains("\"" + QDir::toNativeSeparators(f.settingsPath()) + "\""),
                 qPrintable(message));
        // The message has to carry a reason: a text ending in a colon would mean that the reason
        // after it was empty.
        QVERIFY2(!message.contains("Unknown error") && !message.trimmed().endsWith(':'),
                 qPrintable(message));
        QCOMPARE(readBytes(keptPath), kept);
        if (fault == Fault::NameIsAFolder) {
            QVERIFY(QFileInfo(f.settingsPath()).isDir());
            // Hidden files are listed too, so a leftover with a leading dot would also fail the
            // comparison.
            QCOMPARE(QDir(f.settingsPath()).entryList(QDir::Files | QDir::Hidden),
                     QStringList{"inside.txt"});
        }
        // Nothing half written left beside it.
        QCOMPARE(folderFiles(f.filesDir()), filesBefore);
        QVERIFY(f.form->isVisible());
        QCOMPARE(f.stored, 0);
        QCOMPARE(f.state.currentSchoolId, 1);
        QCOMPARE(f.state.currentYear, 2004);
        // With its name taken by a folder the stored catalogue could not be read, so the tree
        // holds just the chosen row; otherwise it holds the earlier row and the chosen one. The
        // other two dialogs ignore this number.
        f.checkChoiceShown(fault == Fault::NameIsAFolder ? 1 : 2);
    }
};

QTEST_MAIN(SettingsWriteFaultsTest)
#include "tst_gui_settings_write_faults.moc"
