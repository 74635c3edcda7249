// Every question and notice to the operator goes through this interface: the window shows real
// dialogs, the command-line companion prints and answers from its options, tests script answers.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace veritan {

// What the name-correction question needs: the institution name that the classifier lacks and,
// for the legacy import, the date of issue whose names in force are offered at once.
// The reports the commands write and bring before the operator. Each kind has one window of its
// own in the window application.
enum class ReportKind {
    ListDuplicates,   // "Error.txt" of the list: documents sharing type, series and number
    ImportDuplicates, // "Error.txt" of the older-register import
    MergeDuplicates,  // "Error.txt" of a merge that found duplicates
    Statistics,       // the statistics report of the open register
    MergeCutShort,    // "Error.txt" of a merge whose older file "Прервать" cut short
};

struct SchoolCorrectionRequest
{
    QString oldName;
    QString issueDateText;         // as written in the record; empty shows "00.00.0000"
    std::optional<QDate> listDate; // fill the list for this date when the dialog opens
};

class Operator
{
public:
    virtual ~Operator() = default;

    // A plain message box with one OK button and the caption "Веритан".
    virtual void message(const QString& text) = 0;
    // A question with the buttons Yes and No; true for Yes.
    virtual bool confirm(const QString& text) = 0;
    // A one-line input box; std::nullopt when cancelled.
    virtual std::optional<QString> input(const QString& caption, const QString& prompt,
                                         const QString& defaultText) = 0;
    // File choice; filter in the form "Веритан|*.diplom|Файлы XML|*.xml". Empty when
    // cancelled. A choice makes the folder of the chosen files the current working folder.
    virtual QString openFile(const QString& filter) = 0;
    virtual QStringList openFiles(const QString& filter, const QString& title) = 0;
    // The name to write a new file under, suggestedName offered first; empty when cancelled.
    // Nobody answers where no one is asked.
    virtual QString saveFile(const QString& filter, const QString& suggestedName) { return {}; }
    // Brings a document before the operator with the desktop's application, without waiting.
    virtual void openDocument(const QString& path) = 0;
    // A report just written to path (Windows-1251, CR LF). The window application shows it in
    // a window of its own; elsewhere it is handed on like any document.
    virtual void showReport(ReportKind kind, const QString& path) { openDocument(path); }
    // The user manual as HTML; elsewhere handed on like any document.
    virtual void showManual(const QString& htmlPath) { openDocument(htmlPath); }
    // The name-correction choice: the classifier id chosen with "Заменить", or std::nullopt
    // for "Прервать" and every other way of closing.
    virtual std::optional<int> correctSchoolName(const SchoolCorrectionRequest& request) = 0;
    // The general error report of a command that failed.
    virtual void reportError(const QString& command, const QString& what) = 0;
    // A report a command writes beside its work ("Error.txt") could not be written, or the one
    // of an earlier run could not be removed. The window shows text as message() does; the
    // command line ends with status 1, so that a script does not take the report it finds, or
    // finds missing, for this run's.
    virtual void reportNotWritten(const QString& text) { message(text); }
};

} // namespace veritan
