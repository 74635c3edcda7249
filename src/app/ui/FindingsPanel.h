// The panel "Записи с замечаниями" of the main window: every record the record editor would
// refuse or the national data bank would not accept, with the reason, and the counts by kind
// at its top. The register is checked again soon after every change, while the panel is shown
// or the list's filter asks for the records with findings: for the panel alone on a thread of
// its own, so that the window goes on answering while a million records are checked; for the
// filter at once, as its rows depend on the findings. A double click on a row asks for the
// record to be edited.
#pragma once

#include "records/RecordCheck.h"

#include <QDockWidget>
#include <QTimer>

class QLabel;
class QTableView;

namespace veritan {

class BackgroundJob;
class Classifiers;
class FindingsModel;
struct RegisterState;

class FindingsPanel : public QDockWidget
{
    Q_OBJECT

public:
    FindingsPanel(const RegisterState& state, const Classifiers& classifiers,
                  QWidget* parent = nullptr);

    // The register changed (or was opened or closed): checked again once the events of the
    // change have run, when the findings are wanted.
    void registerChanged();
    // The list's filter shows only records with findings: they are wanted even while the panel
    // is hidden.
    void setNeeded(bool needed);
    // While held, the register is neither checked nor read (a long command is rewriting it).
    void setHeld(bool held);
    // Checks the register now, on this thread, if it changed since the last check.
    void checkNow();

    const RecordCheck& check() const { return m_check; }
    // Whether the findings are of the register as it is now.
    bool isCurrent() const { return !m_stale; }
    QString countsText() const;
    QTableView& list() { return *m_list; }

Q_SIGNALS:
    void recordActivated(qsizetype record);
    // The findings were made again.
    void checked();

private:
    void checkWhenWanted();
    void checkInBackground();
    void showFindings();

    const RegisterState& m_state;
    const Classifiers& m_classifiers;
    RecordCheck m_check;
    BackgroundJob* m_job;
    FindingsModel* m_model;
    QLabel* m_counts;
    QTableView* m_list;
    QTimer m_due;
    bool m_stale = true;
    bool m_needed = false;
    bool m_held = false;
};

} // namespace veritan
