/*
 * Words the refusals to open or save a file, and scans a text line by line for the first sign that
 * it is a register.
 */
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
    // One record in the tally is enough for an empty result, even if other record text was
    // skipped.
    return tally.onlySkippedRecordText() ? noRecordsMessage(path) : QString();
}

bool looksLikeRegister(QByteArrayView text, QByteArrayView heading)
{
    LineCursor cursor(text);
    QByteArrayView line;
    // The heading must match a whole line, whereas a separator counts anywhere in one; empty text
    // gives false.
    while (cursor.next(line))
        if (line == heading || line.contains(FieldSeparator))
            return true;
    return false;
}

QString notARegisterMessage(const QString& path)
{
    return QStringLiteral("Файл \"") + QDir::toNativeSeparators(path) +
           QStringLiteral("\" не сохранен: это не реестр (в нём нет ни заголовка реестра, ни "
                          "строки записи), и записать реестр на его место нельзя");
}

} // namespace veritan
