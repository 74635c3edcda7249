// The operator of the command-line companion: every message goes to standard error as a line,
// questions are answered from the command's options.
#pragma once

#include "core/Operator.h"

#include <QHash>
#include <QTextStream>

namespace veritan {

class CliOperator final : public Operator
{
public:
    CliOperator();

    void message(const QString& text) override;
    bool confirm(const QString& text) override;
    std::optional<QString> input(const QString& caption, const QString& prompt,
                                 const QString& defaultText) override;
    QString openFile(const QString& filter) override;
    QStringList openFiles(const QString& filter, const QString& title) override;
    void openDocument(const QString& path) override;
    // A report is named on standard error by its kind.
    void showReport(ReportKind kind, const QString& path) override;
    std::optional<int> correctSchoolName(const SchoolCorrectionRequest& request) override;
    void reportError(const QString& command, const QString& what) override;
    void reportNotWritten(const QString& text) override;

    // Answers of the name correction, by the name the classifier lacks.
    QHash<QString, int> schoolAnswers;
    bool confirmAnswer = false;
    QStringList openedDocuments;
    // A report of the command could not be written or an old one removed: it ends with 1.
    bool reportMissing = false;

    // Prints a line of the command's result on standard output.
    void out(const QString& text);
    // A file name on a line of its own: one name a line, whatever the name holds.
    void outPath(const QString& path);
    void err(const QString& text);
    // Hands what the streams hold to the system, as before the process ends.
    void flush();

private:
    QTextStream m_out;
    QTextStream m_err;
};

} // namespace veritan
