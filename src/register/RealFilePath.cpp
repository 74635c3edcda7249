/*
 * Resolves the whole path first, which comes back empty for a missing file, then just its folder,
 * then settles for the absolute path.
 */
#include "register/RealFilePath.h"

#include <QDir>
#include <QFileInfo>

namespace veritan {

QString realFilePath(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString folder = info.absoluteDir().canonicalPath();
    return folder.isEmpty() ? info.absoluteFilePath() : QDir(folder).filePath(info.fileName());
}

} // namespace veritan
