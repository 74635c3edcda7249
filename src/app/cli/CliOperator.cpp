#include "app/cli/CliOperator.h"

#include <QDir>

#include <cstdio>

namespace veritan {

CliOperator::CliOperator() : m_out(stdout), m_err(stderr)
{
    m_out.setEncoding(QStringConverter::Utf8);
    m_err.setEncoding(QStringConverter::Utf8);
}

void CliOperator::out(const QString& text)
{
    m_out << text << '\n';
    m_out.flush();
}

namespace {

QString escapedPath(const QString& path)
{
    // A line end in a name would break the one-name-a-line output: control characters are
    // written as C escapes, and so the backslash, so that any name reads back exactly.
    QString out;
    out.reserve(path.size());
    for (const QChar c : path) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

} // namespace

void CliOperator::outPath(const QString& path)
{
    out(escapedPath(QDir::toNativeSeparators(path)));
}

void CliOperator::err(const QString& text)
{
    QString line = text;
    // Message texts use "\n\r" between their lines; a terminal wants plain line feeds.
    line.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    m_err << line << '\n';
    m_err.flush();
}

void CliOperator::flush()
{
    m_out.flush();
    m_err.flush();
}

void CliOperator::message(const QString& text)
{
    err(text);
}

bool CliOperator::confirm(const QString& text)
{
    err(text + (confirmAnswer ? QStringLiteral(" Да") : QStringLiteral(" Нет")));
    return confirmAnswer;
}

std::optional<QString> CliOperator::input(const QString&, const QString&, const QString&)
{
    return std::nullopt;
}

QString CliOperator::openFile(const QString&)
{
    return {};
}

QStringList CliOperator::openFiles(const QString&, const QString&)
{
    return {};
}

void CliOperator::openDocument(const QString& path)
{
    // The window would show the report; a script is told where it lies.
    openedDocuments.append(path);
    err(QStringLiteral("Отчет о дубликатах: ") + QDir::toNativeSeparators(path));
}

void CliOperator::showReport(ReportKind kind, const QString& path)
{
    if (kind != ReportKind::MergeCutShort) {
        openDocument(path);
        return;
    }
    openedDocuments.append(path);
    err(QStringLiteral("Отчет об объединении: ") + QDir::toNativeSeparators(path));
}

std::optional<int> CliOperator::correctSchoolName(const SchoolCorrectionRequest& request)
{
    // The question the window would ask, with the answer given for it.
    QString question = QStringLiteral("Название учреждения \"") + request.oldName + u'"';
    if (!request.issueDateText.isEmpty())
        question += QStringLiteral(" (дата выдачи ") + request.issueDateText + u')';
    question += QStringLiteral(" не найдено в классификаторе: ");
    const auto it = schoolAnswers.constFind(request.oldName);
    if (it == schoolAnswers.cend()) {
        err(question + QStringLiteral("Прервать (нет ответа --school)"));
        return std::nullopt;
    }
    err(question + QStringLiteral("Заменить на ") + QString::number(*it));
    return *it;
}

void CliOperator::reportNotWritten(const QString& text)
{
    reportMissing = true;
    err(text);
}

void CliOperator::reportError(const QString& command, const QString& what)
{
    err(QStringLiteral("Ошибка команды \"") + command + QStringLiteral("\": ") + what);
}

} // namespace veritan
