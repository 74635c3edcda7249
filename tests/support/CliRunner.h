// Runs the built veritan-cli in a child process, as a user at a terminal would.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace veritan::test {

struct CliRun
{
    int exitCode = -1; // -1 when the process did not end normally
    QString out;       // standard output, read as UTF-8
    QString err;       // standard error, read as UTF-8
};

// Runs "veritan-cli --files filesDir args..." in workDir, in the environment given (by default
// the test's own).
inline CliRun
runCli(const QString& filesDir, const QString& workDir, const QStringList& args,
       const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setWorkingDirectory(workDir);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VERITAN_CLI),
                  QStringList{QStringLiteral("--files"), filesDir} + args);
    if (!process.waitForFinished(120000))
        qFatal("veritan-cli did not finish");
    CliRun run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace veritan::test
