/*
 * Builds the Russian window title and record count texts; an empty name still leaves the dash and
 * quotes.
 */
#include "core/RegisterView.h"

namespace veritan {

QString applicationTitle()
{
    return QStringLiteral("Веритан");
}

QString titleFor(const QString& name)
{
    return applicationTitle() + QStringLiteral(" - \"") + name + u'"';
}

QString recordCountText(qsizetype count)
{
    return QStringLiteral("Записей: ") + QString::number(count);
}

} // namespace veritan
