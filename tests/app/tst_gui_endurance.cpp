// A long seeded run of the main window's commands: new, open, add through the record editor,
// edit, delete, save and close, checked against a plain list of the record lines the register
// should hold. Every save is compared byte for byte with the heading and the expected lines,
// the list's row count after every step.
#undef QT_NO_CAST_FROM_ASCII

#include "app/ui/MainWindow.h"
#include "app/ui/RegisterModel.h"
#include "records/ui/RecordEditorDialog.h"
#include "io/Cp1251.h"
#include "register/DocumentRecord.h"
#include "register/RegisterState.h"
#include "support/Fixtures.h"
#include "support/ModalDriver.h"
#include "support/ScriptedOperator.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTableView>
#include <QTest>

#include <array>
#include <memory>

using namespace veritan;
using namespace veritan::test;

namespace {

// A text as typed and as the save's clean-up leaves it.
struct Typed
{
    // Goes into the dialog's controls, and is what the register in memory is expected to hold
    // until a save.
    QString raw;
    QString clean;
};

// Names are typed the way leaving the box would write them (first letter capital), so that
// the focus moving or not makes no difference.
const QList<Typed> Surnames{{"Петрова", "Петрова"},       {"Ёлкина", "Ёлкина"},
                            {"Иванов  ", "Иванов"},       {" Сидоров", "Сидоров"},
                            {"Анна-мария", "Анна-мария"}, {"О'коннор", "О'коннор"}};
const QList<Typed> FirstNames{{"Анна", "Анна"}, {"Ёсиф", "Ёсиф"}, {"Олег  ", "Олег"}};
const QList<Typed> Patronymics{
    {"Сергеевна", "Сергеевна"}, {"Ильич", "Ильич"}, {" Петровна ", "Петровна"}};
const QList<Typed> Series{{"АБ", "АБ"}, {"ВСГ", "ВСГ"}, {"МН/", "МН"}, {"Д :", "Д"}};
// "Не установлен" is the one entry whose typed text is not what the register holds before a save:
// it is stored as "-" at once, so fillNew sets the raw field apart for it.
const QList<Typed> Passports{{"Не установлен", "-"},
                             {"3010190A001PB1", "3010190A001PB1"},
                             {" 4020101B002PB5 ", "4020101B002PB5"}};
// The clean forms expect a capital only on the first letter, runs of spaces closed up, and "/",
// ":" and "!" gone: "химия /биохимия" becomes "Химия биохимия".
const QList<Typed> Specialities{{"Физика", "Физика"},
                                {"ФИЗИКА  И  АСТРОНОМИЯ", "Физика и астрономия"},
                                {"химия /биохимия", "Химия биохимия"},
                                {"история: архивное дело !", "История архивное дело"}};
const QList<Typed> Specializations{{"-", "-"},
                                   {"Теоретическая физика", "Теоретическая физика"},
                                   {"\"Прикладная\" математика", "Прикладная математика"}};
// Commas and full stops stay here, but lose the space before them.
const QList<Typed> Qualifications{{"Физик", "Физик"},
                                  {"физик , преподаватель .", "Физик, преподаватель."},
                                  {"  Историк-архивист  ", "Историк-архивист"}};

// Indexes 0 to 4 are drawn below this bound, chosen in the level box and stored as the field's
// text, so it must not exceed the entries the box offers.
constexpr int LevelCount = 5; // sample levels.xml
constexpr int TypeCount = 12; // sample types.xml
constexpr int Operations = 300;

// One expected record: every field as typed and as it is after a save.
struct Expected
{
    // Indexed by the field constants of the record (RegNum, Surname and so on); line() joins the
    // elements in this same order, so a position here is the position in the stored line.
    std::array<QString, 16> raw;
    std::array<QString, 16> clean;

    // line(false) is what memory must hold, line(true) what a save must write.
    QByteArray line(bool cleaned) const
    {
        QStringList f;
        for (int k = 0; k < 16; ++k)
            f.append(cleaned ? clean[k] : raw[k]);
        // Sixteen fields give fifteen separators and none at the end; the open step splits on the
        // same character and expects sixteen parts back.
        return cp1251::encode(f.join(QChar(0x0F)));
    }
    void set(int k, const Typed& t)
    {
        raw[k] = t.raw;
        clean[k] = t.clean;
    }
    // For values the clean-up leaves as they are, such as numbers and dates.
    void set(int k, const QString& plain) { set(k, Typed{plain, plain}); }
    // Needed because the comparison after each step uses the raw form; without it the first check
    // after a save would still ask for the text as typed.
    void settle() { raw = clean; } // the save cleaned the register in memory
};

// The window under test together with the model it is checked against. Member order matters: form
// is declared after app and op, which it is built from, so it is destroyed before them.
struct Run
{
    TempApp app;
    ScriptedOperator op;
    ModalDriver modal;
    std::unique_ptr<MainWindow> form;
    // The one source of chance, so a seed repeats the same run. An extra draw anywhere shifts the
    // choices that follow it.
    QRandomGenerator rng;

    QString openPath;                 // empty: closed
    QList<Expected> records;          // the open register, in register order
    // The map keeps its keys sorted, so a random index into keys() picks the same register for the
    // same seed.
    QMap<QString, QByteArray> onDisk; // every register file the run made, as it must read
    bool modified = false;
    // Grows by one at each use and is not reset between registers, which keeps registration
    // numbers unique; focusRandomRow relies on that to find a record.
    int nextNumber = 10000;
    int saves = 0;
    int operations = 0;

    explicit Run(quint32 seed) : rng(seed)
    {
        // The working directory belongs to the whole process, so each run points it at its own
        // folder before the window is built.
        QDir::setCurrent(app.appDir());
        form = std::make_unique<MainWindow>(op, app.location());
    }

    // The cast picks the int overload of bounded(). The pool must not be empty.
    const Typed& pick(const QList<Typed>& pool) { return pool.at(rng.bounded(int(pool.size()))); }
    QAction* action(const char* name) const
    {
        return form->findChild<QAction*>(QString::fromLatin1(name));
    }
    RecordEditorDialog& editor() { return form->editor(); }
    template <class T> T* control(QWidget* d, const char* name)
    {
        // A misspelt or renamed control stops the program here with its name, instead of failing
        // as a null pointer at the caller.
        T* w = d->findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    void type(QLineEdit* edit, const QString& text)
    {
        // Key by key, Cyrillic included, through the box's keystroke filter and validator.
        edit->clear();
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            // sendEvent delivers at once, so the event can live on the stack and the box has
            // handled this key before the next one is made.
            QApplication::sendEvent(edit, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &release);
        }
        // A character refused or altered by the box would otherwise surface only later, as a
        // differing record with no hint of the control at fault.
        if (edit->text() != text)
            qFatal("typed \"%s\" into %s, it holds \"%s\"", qPrintable(text),
                   qPrintable(edit->objectName()), qPrintable(edit->text()));
    }
    // Sets the text in one go, without key events; it has an effect only on an editable box.
    void typeBox(QComboBox* box, const QString& text) { box->setEditText(text); }

    // Fields of a new document, typed into the dialog; the expected record gets the same.
    void fillNew(QWidget* d, Expected& e)
    {
        const int n = nextNumber++;
        // Both separators get their turn: 10000 gives "Р-10000", while 10002, divisible by three,
        // gives "Р/10002".
        e.set(RegNum, (n % 3 ? "Р-" : "Р/") + QString::number(n));
        const int level = rng.bounded(LevelCount);
        const int docType = rng.bounded(TypeCount);
        e.set(Level, QString::number(level));
        e.set(DocType, QString::number(docType));
        e.set(Surname, pick(Surnames));
        e.set(FirstName, pick(FirstNames));
        e.set(Patronymic, pick(Patronymics));
        // Start years run from 1995 to 2002 and completion follows four or five years later. The
        // day lies between 20 and 29, which June has in any year: start 1998 with draws 0 and 5
        // gives 25.06.2002.
        const int start = 1995 + rng.bounded(8);
        const int stop = start + 4 + rng.bounded(2);
        const QDate issued(stop, 6, 20 + rng.bounded(10));
        e.set(EntryYear, QString::number(start));
        e.set(CompletionYear, QString::number(stop));
        e.set(IssueDate, issued.toString(u"dd.MM.yyyy"));
        e.set(DocSeries, pick(Series));
        // Each n owns ten document numbers, 10000 giving 100000 to 100009, so they cannot meet
        // those of another n, nor the n * 10 an edit assigns from the same counter.
        e.set(DocNumber, QString::number(n * 10 + rng.bounded(10)));
        const Typed& pasp = pick(Passports);
        e.raw[PersonalNumber] = pasp.raw == "Не установлен" ? "-" : pasp.raw;
        e.clean[PersonalNumber] = pasp.clean;
        e.set(Speciality, pick(Specialities));
        e.set(Specialisation, pick(Specializations));
        e.set(Qualification, pick(Qualifications));
        // Nothing is entered for this field below; the record is expected to come out of the
        // dialog with this value.
        e.set(School, "1");

        control<QComboBox>(d, "DType_CB")->setCurrentIndex(docType);
        control<QComboBox>(d, "EduLevel_CB")->setCurrentIndex(level);
        type(control<QLineEdit>(d, "RegNo_Edit"), e.raw[RegNum]);
        type(control<QLineEdit>(d, "F_Edit"), e.raw[Surname]);
        type(control<QLineEdit>(d, "I_Edit"), e.raw[FirstName]);
        type(control<QLineEdit>(d, "O_Edit"), e.raw[Patronymic]);
        type(control<QLineEdit>(d, "DSeria_Edit"), e.raw[DocSeries]);
        type(control<QLineEdit>(d, "DNum_Edit"), e.raw[DocNumber]);
        control<QDateEdit>(d, "IssDate_C")->setDate(issued);
        typeBox(control<QComboBox>(d, "YearBegin_CB"), e.raw[EntryYear]);
        typeBox(control<QComboBox>(d, "YearEnd_CB"), e.raw[CompletionYear]);
        // Types the pool's text rather than e.raw, because for "Не установлен" the expected field
        // already holds "-".
        type(control<QLineEdit>(d, "PasportEdit"), pasp.raw);
        typeBox(control<QComboBox>(d, "SName_CB"), e.raw[Speciality]);
        typeBox(control<QComboBox>(d, "Specialization_CB"), e.raw[Specialisation]);
        typeBox(control<QComboBox>(d, "Kw_CB"), e.raw[Qualification]);
    }

    void confirm(QWidget* d)
    {
        QTest::mouseClick(control<QPushButton>(d, "AddDiplomButton"), Qt::LeftButton);
    }
    void cancel(QWidget* d)
    {
        QTest::mouseClick(control<QPushButton>(d, "CancelButton"), Qt::LeftButton);
    }

    // Focuses a random row; gives the index of its record in the expected list.
    qsizetype focusRandomRow()
    {
        // Needs at least one row; the caller comes here only when the register has records.
        const int row = rng.bounded(form->model().rowCount());
        form->list().setCurrentIndex(form->model().index(row, 0));
        // The list is sorted, so a row says nothing about the place in the register. The
        // registration number in column 0 links the two, and its raw and clean forms are equal, so
        // a save does not break the match.
        const QString regNum = form->model().index(row, 0).data().toString();
        for (qsizetype i = 0; i < records.size(); ++i)
            if (records.at(i).raw[RegNum] == regNum)
                return i;
        qFatal("row %d (%s) has no expected record", row, qPrintable(regNum));
    }

    // The heading and each record end in CR LF, the last one included; an empty register is the
    // heading alone.
    QByteArray expectedFile() const
    {
        QByteArray bytes = cp1251::encode(u"<Список выданных документов>") + "\r\n";
        for (const Expected& e : records)
            bytes += e.line(true) + "\r\n";
        return bytes;
    }

    // Call it while openPath still names the saved register, and before comparing the file, since
    // it refreshes the bytes the comparison uses.
    void afterSave()
    {
        for (Expected& e : records)
            e.settle();
        onDisk[openPath] = expectedFile();
        modified = false;
        ++saves;
    }
};

} // namespace

class EnduranceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void seededRun_data()
    {
        QTest::addColumn<quint32>("seed");
        // The value must have exactly the column's type, hence the cast.
        QTest::newRow("seed 2012") << quint32(2012);
        QTest::newRow("seed 7") << quint32(7);
    }
    void seededRun()
    {
        QFETCH(quint32, seed);
        Run r(seed);
        int newFiles = 0;
        // A failed check leaves the function, so a run ends at its first difference.
        for (r.operations = 0; r.operations < Operations; ++r.operations) {
            const QString at = QStringLiteral("operation %1 (seed %2)").arg(r.operations).arg(seed);
            QString what;
            if (r.openPath.isEmpty()) {
                // The first step is bound to be "new", as there is nothing to open yet. Afterwards
                // a closed window gets a new register one time in three.
                if (r.onDisk.isEmpty() || r.rng.bounded(3) == 0) {
                    what = "new";
                    const QString name = QStringLiteral("reg%1").arg(++newFiles);
                    // Answers are queued before the command is triggered, because the command asks
                    // for them while it runs.
                    r.op.inputAnswers.enqueue(name);
                    r.action("NewIt")->trigger();
                    r.openPath = QDir(r.app.appDir()).filePath(name + ".diplom");
                    // Makes the path available to later open steps. Until a save replaces them,
                    // the empty bytes mean a register without records.
                    r.onDisk[r.openPath] = QByteArray();
                    r.records.clear();
                } else {
                    what = "open";
                    const QStringList paths = r.onDisk.keys();
                    const QString path = paths.at(r.rng.bounded(int(paths.size())));
                    r.op.fileAnswers.enqueue(path);
                    r.action("OpenIt")->trigger();
                    r.openPath = path;
                    r.records.clear();
                    // What was saved reads back as the saved, cleaned lines.
                    const QList<QByteArray> lines = r.onDisk.value(path).split('\n');
                    for (const QByteArray& l : lines) {
                        // Splitting "<…>\r\nA\r\n" at the line feeds gives "<…>\r", "A\r" and an
                        // empty piece: the carriage return is cut off here, and the heading and
                        // the empty piece are skipped next.
                        const QByteArray line = l.endsWith('\r') ? l.chopped(1) : l;
                        if (line.isEmpty() || line.startsWith('<'))
                            continue;
                        // Raw and clean start out equal, so saving an opened register again must
                        // leave its lines unchanged.
                        Expected e;
                        const QStringList f = cp1251::decode(line).split(QChar(0x0F));
                        QCOMPARE(f.size(), 16);
                        for (int k = 0; k < 16; ++k)
                            e.set(k, f.at(k));
                        r.records.append(e);
                    }
                }
                r.modified = false;
            } else {
                // Of 100 values, 35 add, 20 edit, 15 delete, 20 save and 10 close. Without rows
                // the step is an add whatever the value, so edit and delete have a record to work
                // on.
                const int dice = r.rng.bounded(100);
                const bool hasRows = !r.records.isEmpty();
                if (dice < 35 || !hasRows) {
                    what = "add";
                    const int batch = r.rng.bounded(4); // 0: the operator cancels at once
                    // Sized before the steps are queued: they hold a reference to the list and
                    // fill their own element while the command runs. k is captured by value
                    // because the loop moves on before that.
                    QList<Expected> added(batch);
                    for (int k = 0; k < batch; ++k)
                        r.modal.addClosing([&r, &added, k](QWidget* d) {
                            r.fillNew(d, added[k]);
                            r.confirm(d);
                        });
                    // The editor comes back after each accepted record until it is cancelled, so a
                    // batch of three takes four steps.
                    r.modal.addClosing([&r](QWidget* d) { r.cancel(d); });
                    r.action("AddIt")->trigger();
                    r.records += added;
                    if (batch > 0)
                        r.modified = true;
                } else if (dice < 55) {
                    what = "edit";
                    const qsizetype i = r.focusRandomRow();
                    const bool ok = r.rng.bounded(5) != 0;
                    // A copy, so a cancelled edit writes the same record back.
                    Expected changed = r.records.at(i);
                    r.modal.addClosing([&r, &changed, ok](QWidget* d) {
                        if (!ok) {
                            r.cancel(d);
                            return;
                        }
                        const Typed& f = r.pick(Surnames);
                        changed.set(Surname, f);
                        r.type(r.control<QLineEdit>(d, "F_Edit"), f.raw);
                        const Typed& kw = r.pick(Qualifications);
                        changed.set(Qualification, kw);
                        r.typeBox(r.control<QComboBox>(d, "Kw_CB"), kw.raw);
                        if (r.rng.bounded(2)) {
                            // Takes a fresh number from the shared counter, so the edited record
                            // does not repeat another's document number.
                            changed.set(DocNumber, QString::number(r.nextNumber++ * 10));
                            r.type(r.control<QLineEdit>(d, "DNum_Edit"), changed.raw[DocNumber]);
                        }
                        r.confirm(d);
                    });
                    r.action("EditIt")->trigger();
                    r.records[i] = changed;
                    // Set for a cancelled edit too: the check below expects the window to report
                    // the register as modified either way, whereas a refused delete leaves the
                    // flag alone.
                    r.modified = true;
                } else if (dice < 70) {
                    what = "delete";
                    const qsizetype i = r.focusRandomRow();
                    const bool yes = r.rng.bounded(5) != 0;
                    r.op.confirmAnswers.enqueue(yes);
                    r.action("DelIt")->trigger();
                    if (yes) {
                        r.records.removeAt(i);
                        r.modified = true;
                    }
                } else if (dice < 90) {
                    what = "save";
                    r.action("SaveIt")->trigger();
                    r.afterSave();
                    QVERIFY2(readBytes(r.openPath) == r.onDisk.value(r.openPath),
                             qPrintable(at + ": saved file differs"));
                } else {
                    what = "close";
                    const bool save = r.rng.bounded(2);
                    // The question is expected only for a modified register. An answer queued
                    // without need would stay in the queue and fail the check after the step.
                    if (r.modified)
                        r.op.confirmAnswers.enqueue(save);
                    r.action("CloseIt")->trigger();
                    // r.modified still has its value from before the close here. When saving is
                    // declined, onDisk keeps the bytes of the last save, and a later open is
                    // checked against those.
                    if (r.modified && save) {
                        r.afterSave();
                        QVERIFY2(readBytes(r.openPath) == r.onDisk.value(r.openPath),
                                 qPrintable(at + ": file saved on close differs"));
                    }
                    r.openPath.clear();
                    r.records.clear();
                    r.modified = false;
                }
            }
            const QString where = at + u' ' + what;
            // Catches a command that showed the editor fewer times than planned; the leftover
            // steps would otherwise run in a later operation's dialog.
            QVERIFY2(r.modal.stepsLeft() == 0, qPrintable(where + ": the editor was not shown"));
            QVERIFY2(r.modal.done(), qPrintable(where + ": " + r.modal.failures()));
            QVERIFY2(r.op.errors.isEmpty(), qPrintable(where + ": " + r.op.errors.join("; ")));
            QVERIFY2(r.op.confirmAnswers.isEmpty(), qPrintable(where + ": no question asked"));
            QVERIFY2(r.form->state().fileName == r.openPath, qPrintable(where));
            QVERIFY2(r.form->state().modified == r.modified, qPrintable(where + ": modified"));
            QVERIFY2(r.form->model().rowCount() == r.records.size(),
                     qPrintable(where + QStringLiteral(": %1 rows, %2 expected")
                                            .arg(r.form->model().rowCount())
                                            .arg(r.records.size())));
            // Messages that begin by naming a file are accepted; any other text, such as a refusal
            // from the editor, fails the step.
            for (const QString& m : std::as_const(r.op.messages))
                QVERIFY2(m.startsWith("Файл \""), qPrintable(where + ": message " + m));
            r.op.messages.clear();
            // In memory the register holds the expected lines, in register order.
            const RegisterState& s = r.form->state();
            // Checked first so that the indexing below stays in range.
            QVERIFY2(s.records.size() == r.records.size(), qPrintable(where));
            for (qsizetype k = 0; k < r.records.size(); ++k)
                QVERIFY2(s.records.at(k) == r.records.at(k).line(false),
                         qPrintable(where + QStringLiteral(": line %1: ").arg(k) +
                                    cp1251::decode(s.records.at(k))));
        }
        qInfo("seed %u: %d operations, %d saves checked", seed, r.operations, r.saves);
        // Save and close are chosen by chance, so this makes sure the run compared at least one
        // file.
        QVERIFY(r.saves > 0);
    }
};

QTEST_MAIN(EnduranceTest)
#include "tst_gui_endurance.moc"
