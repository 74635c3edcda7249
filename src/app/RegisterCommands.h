// The file commands of the main window: new, open, save and close of a register, with the
// error check that runs before every save and the rebuild of the list.
#pragma once

#include "register/RecordsFingerprint.h"
#include "register/RegisterLock.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace veritan {

class Classifiers;
class Operator;
class Progress;
class RecordWalker;
class RegisterView;
class SettingsLocation;
struct RegisterState;
enum class RedrawPass;
enum class KeyIndexPass;

class RegisterCommands
{
public:
    RegisterCommands(RegisterState& state, const Classifiers& classifiers,
                     const SettingsLocation& location, Operator& op, Progress& progress,
                     RegisterView& view);

    bool newFile();
    bool openFile();
    // Opens a register file by path, as the open command does after its dialog. Edit holds the
    // register (asking about a register held elsewhere) and offers its unsaved changes back;
    // Write holds it or refuses; Read neither holds nor asks.
    // SaveFollows: the caller saves at once, and the save's error check rebuilds the list, so
    // the rebuild after reading is left to it (the command line's save); that rebuild leaves
    // the key index to be counted when first used, as RedrawForReading does.
    // RedrawForReading: the list and "Error.txt" as after Redraw, for a caller that only reads
    // the register (the command line's open, export and statistics); the key index, which only
    // adding and changing records use, is left to be counted when first used.
    enum class AfterOpen { Redraw, RedrawForReading, SaveFollows };
    // walker, when given, is handed every record by the rebuild after reading, as it leaves it
    // (see RecordWalker), so that a caller that reads every record after the open need not walk
    // them again; with SaveFollows there is no such rebuild and it is handed nothing.
    bool openPath(const QString& path, RegisterAccess access = RegisterAccess::Edit,
                  AfterOpen after = AfterOpen::Redraw, RecordWalker* walker = nullptr);
    // Opens a file named from outside the open dialog (the command line, a drop on the window)
    // the way the open command does (an older ".tarvik" file the way its import does): an open
    // register is closed first, asking to save it, and the file's folder becomes the current
    // working folder, as a choice in the dialog makes it.
    bool openNamedFile(const QString& path);
    bool saveFile();
    // False when the operator chose to save and the save failed: the register stays open.
    bool closeFile();

    // The error check run by save: cleans every record, then rebuilds the list.
    void checkErrors();
    // Rebuilds the list, the key index and the duplicate report.
    void redraw();

    static QString openFilter(); // "Веритан|*.diplom|Файлы XML|*.xml"
    // The ".diplom" file that save writes for the register read from path.
    static QString saveTarget(const QString& path);

private:
    // The error check in the progress window already shown, which it leaves shown.
    void mendErrors();
    void rebuildList(RedrawPass pass, KeyIndexPass keys, RecordWalker* walker = nullptr);
    // Takes the register's lock for the file save writes; false when it is not to be opened.
    bool holdRegister(const QString& target, RegisterAccess access);
    // What became of the unsaved changes of an earlier run that were offered back.
    struct Recovery
    {
        bool restored = false;  // applied to the lines
        bool continues = false; // their journal goes on from appliedBytes
        qint64 appliedBytes = 0;
    };
    // Offers the unsaved changes of an earlier run of the register saved to target back onto
    // lines, the lines of base. A journal of other lines is set aside without a question.
    Recovery offerRecovery(const QString& target, const RecordsFingerprint& base,
                           QList<QByteArray>& lines);
    // Before a save replaces another register than the one read: keeps it, or asks.
    bool mayReplaceOther(const QString& source, const QString& target);
    // Just before the save replaces target: empty to go on, or why not.
    QString mayReplaceChanged(const QString& target);

    RegisterState& m_state;
    const Classifiers& m_classifiers;
    const SettingsLocation& m_location;
    Operator& m_op;
    Progress& m_progress;
    RegisterView& m_view;
    // The lock taken by an open still in progress, or why it opens read-only.
    std::shared_ptr<RegisterLock> m_pendingLock;
    QString m_pendingReadOnly;
    // Whether the error check counts the key index, or leaves it to its first use.
    KeyIndexPass m_keysAtCheck;
};

} // namespace veritan
