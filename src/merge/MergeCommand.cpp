/*
 * Leads the operator from a choice of files to one RegisterMerge run. mergeRegisters gathers the
 * sources and the typed name through op and passes them to mergeChosenFiles, which makes the
 * checks, locks the result and starts the merge. Some checks are made in both, because
 * mergeChosenFiles can also be called directly, without the dialogs. Each refusal is shown to the
 * operator before the function returns.
 */
#include "merge/MergeCommand.h"

#include "core/Operator.h"
#include "merge/RegisterMerge.h"
#include "register/RegisterLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace veritan {

// Two existing files are compared by the file system, which sees through links. If either does not
// exist yet, as is usual for a merge result, or the comparison fails, the cleaned absolute paths
// are compared as text, with letter case counting.
bool isSameFile(const QString& a, const QString& b)
{
    const QFileInfo fa(a), fb(b);
    if (fa.exists() && fb.exists()) {
        std::error_code ec;
        const bool same = std::filesystem::equivalent(
            std::filesystem::path(QFile::encodeName(fa.absoluteFilePath()).toStdString()),
            std::filesystem::path(QFile::encodeName(fb.absoluteFilePath()).toStdString()), ec);
        if (!ec)
            return same;
    }
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

QString mergeFilter()
{
    return QStringLiteral("Файлы для объединения|*.diplom;*.tarvik;*.xml|Веритан|*.diplom|"
                          "Файлы tarvik|*.tarvik|Файлы XML|*.xml");
}

QString unmergeableSource(const QStringList& files)
{
    for (const QString& file : files) {
        // Only the part after the last dot counts, in any letter case: "a.b.DIPLOM" passes as
        // "diplom".
        const QString ext = QFileInfo(file).suffix().toLower();
        if (ext != u"diplom" && ext != u"tarvik" && ext != u"xml")
            return QStringLiteral("Файл \"") + QDir::toNativeSeparators(file) +
                   QStringLiteral("\" нельзя объединить: объединяются файлы реестра (.diplom), "
                                  "файлы tarvik (.tarvik) и файлы XML (.xml)");
    }
    return {};
}

MergeOutcome mergeRegisters(const Classifiers& classifiers, Operator& op, Progress& progress)
{
    const QStringList files = op.openFiles(mergeFilter(), QStringLiteral("Объединить файлы..."));
    if (files.isEmpty())
        return MergeOutcome::Cancelled;
    if (files.size() < 2) {
        op.message(QStringLiteral("Укажите не менее двух файлов для объединения..."));
        return MergeOutcome::Refused;
    }
    // A file that cannot be merged is named before the result's name is asked for.
    if (const QString refusal = unmergeableSource(files); !refusal.isEmpty()) {
        op.message(refusal);
        return MergeOutcome::Refused;
    }
    // A cancelled name dialog becomes an empty name, which mergeChosenFiles refuses with a
    // message, so the outcome is Refused and not Cancelled.
    const QString typed = op.input(QStringLiteral("Объединение файлов"),
                                   QStringLiteral("Имя результирующего файла"), QString())
                              .value_or(QString());
    return mergeChosenFiles(classifiers, op, progress, files, typed);
}

MergeOutcome mergeChosenFiles(const Classifiers& classifiers, Operator& op, Progress& progress,
                              const QStringList& files, const QString& typedName)
{
    if (files.size() < 2) {
        op.message(QStringLiteral("Укажите не менее двух файлов для объединения..."));
        return MergeOutcome::Refused;
    }
    if (const QString refusal = unmergeableSource(files); !refusal.isEmpty()) {
        op.message(refusal);
        return MergeOutcome::Refused;
    }
    if (typedName.isEmpty()) {
        op.message(QStringLiteral("Не указано имя файла..."));
        return MergeOutcome::Refused;
    }
    const QDir current = QDir::current();
    const QString typedPath = current.absoluteFilePath(typedName);
    const QString resultPath = current.absoluteFilePath(typedName + QStringLiteral(".diplom"));
    // The name is tested both as typed and with the extension added. With "a.diplom" typed, the
    // result would be "a.diplom.diplom", yet a source "a.diplom" is still refused because the
    // typed path matches it.
    for (const QString& source : files) {
        if (isSameFile(typedPath, source) || isSameFile(resultPath, source)) {
            op.message(QStringLiteral("Укажите имя файла, отличное от имени файла-источника..."));
            return MergeOutcome::Refused;
        }
    }
    // The result is a register: held while it is written, and never written while another holds it.
    const RegisterLock::Attempt lock = RegisterLock::acquire(resultPath);
    // The attempt is a local that lives until the function returns, so it spans the whole of
    // mergeFiles below.
    if (!lock.holder.isEmpty() || !lock.refusal.isEmpty()) {
        op.message(lock.holder.isEmpty() ? RegisterLock::unlockableMessage(resultPath, lock.refusal)
                                         : RegisterLock::heldMessage(resultPath, lock.holder));
        return MergeOutcome::Refused;
    }
    RegisterMerge contact(classifiers, op, progress, current.absolutePath());
    return contact.mergeFiles(files, resultPath);
}

} // namespace veritan
