// The add command in a register of a million records: the time from confirming the editor to
// the record appended and the key index updated. The first confirmation after opening builds
// the key index once; the following ones only look up and add a key.
#include "core/RegisterView.h"
#include "core/SilentOperator.h"
#include "gen/FilledRegister.h"
#include "gen/NewDocumentFields.h"
#include "records/RecordCommands.h"
#include "records/RecordConfirmation.h"
#include "records/RecordEditor.h"
#include "reference/Classifiers.h"
#include "register/DocumentRecord.h"
#include "register/RegisterState.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace veritan;

namespace {

constexpr int RegisterSize = 1'000'000;
constexpr int Adds = 2000;

QElapsedTimer clock;
std::vector<qint64> timesNs;

// Stops the clock when the add has told the view everything.
class TimingView final : public RegisterView
{
public:
    void registerRedrawn() override {}
    void registerClosed() override {}
    void setTitle(const QString&) override {}
    void setRecordCountText(const QString&) override {}
    void updateCommandState() override { timesNs.push_back(clock.nsecsElapsed()); }
};

// Confirms a new number each pass, through the editor's own rules, then cancels.
class BatchEditor final : public RecordEditor
{
public:
    BatchEditor(RegisterState& state, const Classifiers& classifiers)
        : m_state(state), m_classifiers(classifiers)
    {
    }
    EditorFields currentFields() const override { return m_fields; }
    bool show(EditorFields& fields, const EditKey& key) override
    {
        if (m_passes == Adds)
            return false;
        bench::fillNewDocument(fields, m_passes++);
        clock.start();
        if (!confirmRecordFields(fields, key, m_state, m_classifiers).accepted)
            std::fprintf(stderr, "refused\n");
        m_fields = fields;
        return true;
    }

private:
    RegisterState& m_state;
    const Classifiers& m_classifiers;
    EditorFields m_fields;
    int m_passes = 0;
};

} // namespace

int main()
{
    Classifiers classifiers;
    classifiers.levels = {{1, QStringLiteral("высшее/специалист")}};
    classifiers.docTypes = {{1, QStringLiteral("Диплом о высшем образовании")},
                                     {2, QStringLiteral("Дубликат диплома")}};
    classifiers.rebuildIndexes();

    RegisterState state;
    bench::fillRegister(state, QStringLiteral("bench.diplom"), RegisterSize, Adds);

    SilentOperator op;
    TimingView view;
    BatchEditor editor(state, classifiers);
    RecordCommands commands(state, classifiers, op, view, editor);
    commands.addRecord();

    std::vector<qint64> rest(timesNs.begin() + 1, timesNs.end());
    std::sort(rest.begin(), rest.end());
    std::printf("register of %d records, %zu adds\n", RegisterSize, timesNs.size());
    std::printf("first add (builds the key index): %.1f ms\n", timesNs.front() / 1e6);
    std::printf("later adds: median %.1f us, max %.1f us\n", rest[rest.size() / 2] / 1e3,
                rest.back() / 1e3);
    return 0;
}
