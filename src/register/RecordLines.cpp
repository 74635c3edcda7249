#include "register/RecordLines.h"

#include <QDir>

namespace veritan {

QString noRecordsMessage(const QString& path)
{
    return QStringLiteral("Файл \"") + QDir::toNativeSeparators(path) +
           QStringLiteral("\" не открыт: в нём есть текст записей, но ни одна строка не "
                          "прочитана как запись (все такие строки начинаются с \"<\")");
}

QString recordLinesError(const QString& path, const RecordLineTally& tally)
{
    return tally.onlySkippedRecordText() ? noRecordsMessage(path) : QString();
}

} // namespace veritan
