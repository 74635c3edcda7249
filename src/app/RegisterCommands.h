// The file commands of the main window: new, open, save and close of a register, with the
// error check that runs before every save and the rebuild of the list.
#pragma once

#include <QString>

namespace veritan {

class Classifiers;
class Operator;
class Progress;
class RegisterView;
class SettingsLocation;
struct RegisterState;
enum class RedrawPass;

class RegisterCommands
{
public:
    RegisterCommands(RegisterState& state, const Classifiers& classifiers,
                     const SettingsLocation& location, Operator& op, Progress& progress,
                     RegisterView& view);

    bool newFile();
    bool openFile();
    // SaveFollows: the caller saves at once, and the save's error check rebuilds the list, so
    // the rebuild after reading is left to it (the command line's save).
    enum class AfterOpen { Redraw, SaveFollows };
    // Opens a register file by path, as the open command does after its dialog.
    bool openPath(const QString& path, AfterOpen after = AfterOpen::Redraw);
    bool saveFile();
    // False when the operator chose to save and the save failed: the register stays open.
    bool closeFile();

    // The error check run by save: cleans every record, then rebuilds the list.
    void checkErrors();
    // DrawDiplomsList_dotDiplot: rebuilds the list, the key index and the duplicate report.
    void redraw();

    static QString openFilter(); // "Веритан|*.diplom|Файлы XML|*.xml"

private:
    void rebuildList(RedrawPass pass);

    RegisterState& m_state;
    const Classifiers& m_classifiers;
    const SettingsLocation& m_location;
    Operator& m_op;
    Progress& m_progress;
    RegisterView& m_view;
};

} // namespace veritan
