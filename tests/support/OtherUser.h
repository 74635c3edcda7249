// A second user of the same registers, for what one user's lock means to another. As root,
// whom no file permission stops, the second user is "nobody", a child process started through
// setpriv, and a file of the first user's is kept from it by 0644. Any other user runs the
// child as itself, and the file that stands for the first user's is made read-only (0444),
// which binds it.
#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

namespace veritan::test {

inline bool runningAsRoot()
{
    return ::geteuid() == 0;
}

// program and arguments as the second user runs them.
inline QStringList asOtherUser(const QString& program, const QStringList& arguments)
{
    if (!runningAsRoot())
        return QStringList{program} + arguments;
    return QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                       QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"), program} +
           arguments;
}

// Why no second user can be had here (setpriv missing, or the system refuses the change of
// user), or empty when one can.
inline QString otherUserUnavailable()
{
    if (!runningAsRoot())
        return {};
    QProcess probe;
    const QStringList command = asOtherUser(QStringLiteral("true"), {});
    probe.start(command.first(), command.mid(1));
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0)
        return QStringLiteral("running as root, and setpriv cannot start a process as nobody");
    return {};
}

// Makes file, the first user's, one that the second may read and not write.
inline bool keepFromOtherUser(const QString& file)
{
    return ::chmod(QFile::encodeName(file).constData(), runningAsRoot() ? 0644 : 0444) == 0;
}

// Lets the second user into folder, and write in it when writable.
inline bool openToOtherUser(const QString& folder, bool writable)
{
    if (!runningAsRoot())
        return true;
    return ::chmod(QFile::encodeName(folder).constData(), writable ? 0777 : 0755) == 0;
}

struct OtherUserRun
{
    int exitCode = -1; // -1 when the process did not end normally
    QString out;
    QString err;
};

// Runs program with arguments in workDir as the second user.
inline OtherUserRun
runAsOtherUser(const QString& workDir, const QString& program, const QStringList& arguments,
               const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    const QStringList command = asOtherUser(program, arguments);
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.setProcessEnvironment(env);
    p.start(command.first(), command.mid(1));
    if (!p.waitForFinished(120000))
        qFatal("%s did not finish", qPrintable(program));
    OtherUserRun r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace veritan::test
