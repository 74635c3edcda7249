/*
 * Gives the fuzz targets their scratch files, the sample classifiers and the checks they apply to
 * what the readers return. The scratch folder and the classifiers are function-local statics,
 * built at first use and then shared by every later input of the process. A target's bytes go
 * through writeInput to a path in that folder, and the target hands this path to a reader. A
 * failed set-up step and a broken property end alike, with a line on stderr and abort.
 */
#include "FuzzSupport.h"

#include "reference/ClassifierLoader.h"
#include "reference/SettingsLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace veritan::fuzz {
namespace {

const QTemporaryDir& scratchDir()
{
    // The folder is removed when this static is destroyed at normal exit; abort runs no
    // destructors, so after a failed check the folder and its last input stay behind.
    static const QTemporaryDir dir = [] {
        const QString shm = QStringLiteral("/dev/shm");
        const QFileInfo info(shm);
        const QString base = info.isDir() && info.isWritable() ? shm : QDir::tempPath();
        return QTemporaryDir(base + QStringLiteral("/veritan-fuzz-XXXXXX"));
    }();
    if (!dir.isValid()) {
        std::fprintf(stderr, "no scratch folder: %s\n", qPrintable(dir.errorString()));
        std::abort();
    }
    return dir;
}

} // namespace

QString scratchPath(const QString& fileName)
{
    return scratchDir().filePath(fileName);
}

QString writeInput(const uint8_t* data, size_t size, const QString& fileName)
{
    const QString path = scratchPath(fileName);
    QFile file(path);
    // Truncate drops the tail of a longer earlier input under the same name. The file closes as
    // the function returns, so buffered bytes are handed over before the caller opens the path.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path),
                     qPrintable(file.errorString()));
        std::abort();
    }
    return path;
}

const Classifiers& sampleClassifiers()
{
    static const Classifiers classifiers = [] {
        Classifiers c;
        SilentOperator op;
        const QString files = QStringLiteral(VERITAN_SAMPLE_FILES);
        const LoadedSettings s = loadClassifiers(SettingsLocation(files, files), c, op);
        if (!s.ok) {
            std::fprintf(stderr, "the sample classifiers in %s do not load\n",
                         VERITAN_SAMPLE_FILES);
            std::abort();
        }
        return c;
    }();
    return classifiers;
}

void check(bool condition, const char* what, const QString& detail)
{
    if (condition)
        return;
    std::fprintf(stderr, "property broken: %s\n%s\n", what, detail.toUtf8().constData());
    std::abort();
}

bool isOperatorMessage(const QString& error, const QString& where)
{
    if (!error.contains(where))
        return false;
    // The text around the place is Russian: it holds Cyrillic words of its own, not only
    // the ones the input brought along.
    QString rest = error;
    // Every occurrence of the place goes first, so a Cyrillic path or label can't count towards
    // the letters. With "файл" left over the count is 4 and passes; "нет" gives 3 and fails.
    rest.remove(where);
    int cyrillic = 0;
    for (const QChar c : rest)
        if (c.unicode() >= 0x0410 && c.unicode() <= 0x044F)
            ++cyrillic;
    return cyrillic >= 4;
}

QList<QByteArray> plainLines(const QByteArray& bytes)
{
    QByteArray text = bytes;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    QList<QByteArray> lines;
    QByteArray line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '\n' || c == '\r') {
            lines.append(line);
            line.clear();
            // CR LF is stepped over as one line end: "a\r\nb\r" gives "a", "b" and "", where a
            // second cut at the LF would add an empty line.
            if (c == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n')
                ++i;
        } else {
            line.append(c);
        }
    }
    lines.append(line); // the text after the last line end, empty when the file ends with one
    return lines;
}

} // namespace veritan::fuzz
