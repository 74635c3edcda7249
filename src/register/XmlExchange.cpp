#include "register/XmlExchange.h"

#include "app/Operator.h"
#include "reference/Classifiers.h"
#include "register/Cp1251.h"
#include "register/DocumentRecord.h"
#include "register/RegisterState.h"
#include "register/TextFile.h"

#include <QDir>
#include <QFileInfo>

namespace veritan {
namespace {

// Bytes below the blank that XML 1.0 cannot carry at all, not even as a character reference.
bool isForbiddenInXml(uchar c)
{
    return c < 0x20 && c != '\t' && c != '\r' && c != '\n';
}

// Character data of an element, or of the RegNum attribute (which also needs its quote and
// tab written as references, the tab because attribute values turn it into a blank).
QByteArray escaped(QByteArrayView text, bool attribute)
{
    QByteArray out;
    out.reserve(text.size());
    for (const char ch : text) {
        switch (ch) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\r':
            out += "&#13;";
            break;
        case '\n':
            out += "&#10;";
            break;
        case '"':
            out += attribute ? QByteArrayView("&quot;") : QByteArrayView("\"");
            break;
        case '\t':
            out += attribute ? QByteArrayView("&#9;") : QByteArrayView("\t");
            break;
        default:
            out += ch;
        }
    }
    return out;
}

QByteArray element(const char* indent, const char* name, QByteArrayView text)
{
    return indent + ("<" + QByteArray(name) + ">") + escaped(text, false) + "</" + name + ">";
}

QByteArray levelText(const Classifiers& c, QByteArrayView stored)
{
    const auto index = parseInt(stored);
    const auto name = index ? c.levelName(*index) : std::nullopt;
    return name ? cp1251::encode(*name) : stored.toByteArray();
}

QByteArray docTypeText(const Classifiers& c, QByteArrayView stored)
{
    const auto index = parseInt(stored);
    const auto name = index ? c.docTypeName(*index) : std::nullopt;
    return name ? cp1251::encode(*name) : stored.toByteArray();
}

QByteArray schoolText(const Classifiers& c, QByteArrayView stored)
{
    const auto id = parseInt(stored);
    return cp1251::encode(id ? c.SchoolNameById(*id) : Classifiers::notInClassifierText());
}

} // namespace

QString exportFilePath(const QString& registerPath)
{
    const QString folder = QFileInfo(registerPath).absolutePath();
    return QDir(folder).filePath(QStringLiteral("Export_") + FileBaseName(registerPath) +
                                 QStringLiteral(".xml"));
}

ExchangeContent exchangeFileContent(const QList<QByteArray>& lines, const Classifiers& classifiers)
{
    ExchangeContent result;
    QList<QByteArray> out;
    out.reserve(lines.size() * 18 + 3);
    out.append(R"(<?xml version="1.0" encoding="windows-1251"?>)");
    out.append("<diploms>");
    for (qsizetype r = 0; r < lines.size(); ++r) {
        const RecordFieldViews f = splitRecordViews(lines.at(r));
        for (int k = 0; k < FieldCount; ++k) {
            for (const char ch : f[k]) {
                if (isForbiddenInXml(uchar(ch))) {
                    result.error =
                        QStringLiteral("запись ") + QString::number(r + 1) +
                        QStringLiteral(", поле ") + QLatin1String(ExchangeElementNames[k]) +
                        QStringLiteral(": управляющий символ с кодом ") +
                        QString::number(uchar(ch)) + QStringLiteral(" недопустим в файле XML");
                    return result;
                }
            }
        }
        const QByteArray pasp =
            isPaspNotGiven(f[Pasp]) ? cp1251::encode(paspNotGivenText()) : f[Pasp].toByteArray();
        out.append("  <diplom RegNum=\"" + escaped(f[RegNum], true) + "\">");
        out.append(element("    ", "Level", levelText(classifiers, f[Level])));
        out.append(element("    ", "DocType", docTypeText(classifiers, f[DocType])));
        out.append(element("   ", "F", f[F]));
        out.append(element("    ", "I", f[I]));
        out.append(element("    ", "O", f[O]));
        out.append(element("    ", "Start", f[Start]));
        out.append(element("    ", "Stop", f[Stop]));
        out.append(element("    ", "Create", f[Create]));
        out.append(element("    ", "Ser", f[Ser]));
        out.append(element("    ", "Num", f[Num]));
        out.append(element("    ", "Pasp", pasp));
        out.append(element("    ", "Spec", f[Spec]));
        out.append(element("    ", "Spz", f[Spz]));
        out.append(element("    ", "Kw", f[Kw]));
        out.append(element("    ", "School", schoolText(classifiers, f[School])));
        out.append("  </diplom>");
    }
    out.append("</diploms>");
    result.bytes = joinCrLf(out);
    return result;
}

QString ExportToXml(const RegisterState& state, const Classifiers& classifiers, QString* error)
{
    const QString path = exportFilePath(state.CurrentFileName);
    const ExchangeContent content = exchangeFileContent(state.DiplomList, classifiers);
    QString failure;
    if (!content.error.isEmpty())
        failure = QStringLiteral("реестр \"") + QDir::toNativeSeparators(state.CurrentFileName) +
                  QStringLiteral("\", ") + content.error;
    else
        failure = writeFileAtomically(path, content.bytes);
    if (!failure.isEmpty()) {
        if (error)
            *error = failure;
        return {};
    }
    return path;
}

QString exportDoneMessage(const QString& path)
{
    return QStringLiteral("Сформирован файл \"") + QDir::toNativeSeparators(path) +
           QStringLiteral("\"");
}

QString exportFailedMessage(const QString& reason)
{
    QString text = QStringLiteral("Ошибка!! Экспорт не выполнен");
    if (!reason.isEmpty())
        text += QStringLiteral("\n\r") + reason;
    return text;
}

QString Export_to_XMLClick(const RegisterState& state, const Classifiers& classifiers, Operator& op)
{
    if (!state.isOpen())
        return {};
    QString error;
    const QString path = ExportToXml(state, classifiers, &error);
    op.message(path.isEmpty() ? exportFailedMessage(error) : exportDoneMessage(path));
    return path;
}

} // namespace veritan
