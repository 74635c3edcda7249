// The text of a PDF as pdftotext reads it (poppler-utils), for tests of what was printed.
#pragma once

#include <QProcess>
#include <QString>

namespace veritan::test {

inline QString pdfText(const QString& pdf)
{
    QProcess run;
    run.start(QStringLiteral("pdftotext"),
              {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!run.waitForFinished(60000) || run.exitCode() != 0)
        return {};
    return QString::fromUtf8(run.readAllStandardOutput());
}

} // namespace veritan::test
