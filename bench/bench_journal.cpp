// The recovery journal's cost per change in a register of a million records: the time from
// confirming the record editor to the editor opening again, for the add command without a
// journal and with one (each change appended and flushed with fdatasync before the editor
// opens again). The journal lies in the folder given as the argument (default: the current
// folder), so that the figure is that of the disk the registers live on.
#include "core/RegisterView.h"
#include "core/SilentOperator.h"
#include "gen/FilledRegister.h"
#include "gen/NewDocumentFields.h"
#include "records/RecordCommands.h"
#include "records/RecordEditor.h"
#include "reference/Classifiers.h"
#include "register/DocumentRecord.h"
#include "register/RecoveryJournal.h"
#include "register/RegisterState.h"

#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace veritan;

namespace {

constexpr int RegisterSize = 1'000'000;
constexpr int Adds = 2000;

class NullView final : public RegisterView
{
public:
    void registerRedrawn() override {}
    void registerClosed() override {}
    void setTitle(const QString&) override {}
    void setRecordCountText(const QString&) override {}
    void updateCommandState() override {}
};

// Confirms a new document each time it is shown, and times from one confirmation to the next
// showing: the whole add, journal included.
class TimingEditor final : public RecordEditor
{
public:
    EditorFields currentFields() const override { return m_fields; }
    bool show(EditorFields& fields, const EditKey&) override
    {
        if (m_passes > 0)
            timesNs.push_back(m_clock.nsecsElapsed());
        if (m_passes == Adds)
            return false;
        bench::fillNewDocument(fields, m_passes++);
        m_fields = fields;
        m_clock.start();
        return true;
    }
    std::vector<qint64> timesNs;

private:
    EditorFields m_fields;
    QElapsedTimer m_clock;
    int m_passes = 0;
};

void measure(const char* what, RegisterState& state, const Classifiers& classifiers)
{
    SilentOperator op;
    NullView view;
    TimingEditor editor;
    RecordCommands commands(state, classifiers, op, view, editor);
    commands.addRecord();
    std::vector<qint64> t(editor.timesNs.begin() + 1, editor.timesNs.end()); // after the index
    std::sort(t.begin(), t.end());
    std::printf("%-16s median %7.1f us, 99%% %7.1f us, max %7.1f us (%zu adds)\n", what,
                t[t.size() / 2] / 1e3, t[t.size() * 99 / 100] / 1e3, t.back() / 1e3, t.size());
}

} // namespace

int main(int argc, char** argv)
{
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    Classifiers classifiers;
    classifiers.levels = {{1, QStringLiteral("высшее/специалист")}};
    classifiers.docTypes = {{1, QStringLiteral("Диплом о высшем образовании")}};
    classifiers.rebuildIndexes();

    RegisterState state;
    bench::fillRegister(state, QDir(folder).filePath(QStringLiteral("bench_journal.diplom")),
                        RegisterSize, 2 * Adds);
    std::printf("register of %d records, journal in %s\n", RegisterSize, qPrintable(folder));

    measure("without journal", state, classifiers);
    state.journal = std::make_shared<RecoveryJournal>(state.fileName, state.fileName,
                                                      RecordsFingerprint::of(state.records));
    measure("with journal", state, classifiers);
    state.journal->remove();
    return 0;
}
