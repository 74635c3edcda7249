// An operator for tests: answers come from queues set up beforehand, and everything shown is
// recorded so that a test can check the exact texts.
#pragma once

#include "core/Operator.h"

#include <QList>
#include <QQueue>
#include <QStringList>

namespace veritan::test {

// Stands in for a user without ever blocking. Each call that asks something first records its
// request, then takes the oldest answer from the queue for that kind of call. With that queue
// empty it gives the refusing answer: false, nullopt, or an empty string or list. Tests therefore
// queue answers before running the command and read the records afterwards.
class ScriptedOperator final : public Operator
{
public:
    void message(const QString& text) override { messages.append(text); }
    bool confirm(const QString& text) override
    {
        questions.append(text);
        return confirmAnswers.isEmpty() ? false : confirmAnswers.dequeue();
    }
    std::optional<QString> input(const QString& caption, const QString& prompt,
                                 const QString& defaultText) override
    {
        // Joined with bars, so caption A, prompt B and default C are kept as "A|B|C".
        inputs.append(caption + u'|' + prompt + u'|' + defaultText);
        // A queued nullopt cancels just this input, leaving later answers in place.
        return inputAnswers.isEmpty() ? std::nullopt : inputAnswers.dequeue();
    }
    QString openFile(const QString& filter) override
    {
        fileFilters.append(filter);
        return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
    }
    QStringList openFiles(const QString& filter, const QString& title) override
    {
        // Shares its list with openFile, in call order; the title is not kept.
        fileFilters.append(filter);
        return filesAnswers.isEmpty() ? QStringList() : filesAnswers.dequeue();
    }
    QString saveFile(const QString& filter, const QString& suggestedName) override
    {
        saveRequests.append(filter + u'|' + suggestedName);
        return saveAnswers.isEmpty() ? QString() : saveAnswers.dequeue();
    }
    void openDocument(const QString& path) override { openedDocuments.append(path); }
    // A report is handed on as a document and its kind kept.
    void showReport(ReportKind kind, const QString& path) override
    {
        reportKinds.append(kind);
        // openDocument adds to this list too, so positions here need not match those in
        // reportKinds.
        openedDocuments.append(path);
    }
    std::optional<int> correctSchoolName(const SchoolCorrectionRequest& request) override
    {
        corrections.append(request);
        return correctionAnswers.isEmpty() ? std::nullopt : correctionAnswers.dequeue();
    }
    void reportError(const QString& command, const QString& what) override
    {
        // Command "Open" with text "no file" is kept as "Open: no file".
        errors.append(command + QStringLiteral(": ") + what);
    }

    QQueue<bool> confirmAnswers;
    QQueue<std::optional<QString>> inputAnswers;
    QQueue<QString> fileAnswers;
    QQueue<QStringList> filesAnswers;
    QQueue<QString> saveAnswers;
    QQueue<std::optional<int>> correctionAnswers;

    QStringList messages, questions, inputs, fileFilters, saveRequests, openedDocuments, errors;
    QList<SchoolCorrectionRequest> corrections;
    QList<ReportKind> reportKinds;
};

} // namespace veritan::test
