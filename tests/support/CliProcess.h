// veritan-cli run in a child process under adverse conditions: a limit on the size of the files
// it may write, or a SIGKILL some time after it started. A folder snapshot tells what a run left.
#pragma once

#include "support/Fixtures.h"

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QThread>

#include <signal.h>
#include <sys/resource.h>

namespace veritan::test {

struct CliRun
{
    bool exited = false; // ended by itself, not by a signal
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs veritan-cli in workDir. sizeLimit >= 0 is the largest size in bytes of any file the
// program writes (RLIMIT_FSIZE). SIGXFSZ is set back to its default in the child, so that the
// program does not live on a disposition inherited from the test.
inline CliRun runCli(const QString& workDir, const QString& filesDir, const QStringList& args,
                     qint64 sizeLimit = -1)
{
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.setChildProcessModifier([sizeLimit] {
        struct sigaction standard = {};
        standard.sa_handler = SIG_DFL;
        sigaction(SIGXFSZ, &standard, nullptr);
        if (sizeLimit >= 0) {
            const rlimit limit{rlim_t(sizeLimit), rlim_t(sizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
    });
    p.start(QStringLiteral(VERITAN_CLI), QStringList{QStringLiteral("--files"), filesDir} + args);
    if (!p.waitForFinished(120000))
        qFatal("veritan-cli did not finish");
    CliRun r;
    r.exited = p.exitStatus() == QProcess::NormalExit;
    r.exitCode = r.exited ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Starts veritan-cli in workDir and kills it with SIGKILL delayUs microseconds after it started.
// Returns true when the kill came before the program ended by itself.
inline bool runCliKilledAfter(const QString& workDir, const QString& filesDir,
                              const QStringList& args, unsigned long delayUs)
{
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.start(QStringLiteral(VERITAN_CLI), QStringList{QStringLiteral("--files"), filesDir} + args);
    if (!p.waitForStarted(30000))
        qFatal("veritan-cli did not start");
    if (delayUs > 0)
        QThread::usleep(delayUs);
    if (p.state() != QProcess::Running || p.waitForFinished(0))
        return false;
    p.kill();
    if (!p.waitForFinished(120000))
        qFatal("veritan-cli did not end after SIGKILL");
    return p.exitStatus() == QProcess::CrashExit;
}

// Every file of a folder (not its subfolders) by name, with its bytes.
inline QMap<QString, QByteArray> folderFiles(const QString& dir)
{
    QMap<QString, QByteArray> files;
    const QStringList names =
        QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names)
        files.insert(name, readBytes(QDir(dir).filePath(name)));
    return files;
}

} // namespace veritan::test
