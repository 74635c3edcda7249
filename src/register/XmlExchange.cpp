#include "register/XmlExchange.h"

#include "app/Operator.h"
#include "reference/Classifiers.h"
#include "register/Cp1251.h"
#include "register/DocumentRecord.h"
#include "register/RegisterState.h"
#include "register/TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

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

QString writeExchangeFile(QIODevice& out, const QList<QByteArray>& lines,
                          const Classifiers& classifiers)
{
    auto put = [&](const QByteArray& line) { return writeFully(out, line + "\r\n"); };
    auto writeFailed = [&]() -> QString {
        return QStringLiteral("ошибка записи: ") + out.errorString();
    };
    if (!put(R"(<?xml version="1.0" encoding="windows-1251"?>)") || !put("<diploms>"))
        return writeFailed();
    // Records are gathered and written some tens of kilobytes at a time.
    constexpr qsizetype ChunkSize = 64 << 10;
    QByteArray chunk;
    chunk.reserve(ChunkSize + 4096);
    for (qsizetype r = 0; r < lines.size(); ++r) {
        const RecordFieldViews f = splitRecordViews(lines.at(r));
        for (int k = 0; k < FieldCount; ++k) {
            for (const char ch : f[k]) {
                if (isForbiddenInXml(uchar(ch)))
                    return QStringLiteral("запись ") + QString::number(r + 1) +
                           QStringLiteral(", поле ") + QLatin1String(ExchangeElementNames[k]) +
                           QStringLiteral(": управляющий символ с кодом ") +
                           QString::number(uchar(ch)) + QStringLiteral(" недопустим в файле XML");
            }
        }
        const QByteArray pasp =
            isPaspNotGiven(f[Pasp]) ? cp1251::encode(paspNotGivenText()) : f[Pasp].toByteArray();
        // One record's lines at a time: the file is never held whole in memory.
        const QByteArray recordLines[] = {
            "  <diplom RegNum=\"" + escaped(f[RegNum], true) + "\">",
            element("    ", "Level", levelText(classifiers, f[Level])),
            element("    ", "DocType", docTypeText(classifiers, f[DocType])),
            element("   ", "F", f[F]),
            element("    ", "I", f[I]),
            element("    ", "O", f[O]),
            element("    ", "Start", f[Start]),
            element("    ", "Stop", f[Stop]),
            element("    ", "Create", f[Create]),
            element("    ", "Ser", f[Ser]),
            element("    ", "Num", f[Num]),
            element("    ", "Pasp", pasp),
            element("    ", "Spec", f[Spec]),
            element("    ", "Spz", f[Spz]),
            element("    ", "Kw", f[Kw]),
            element("    ", "School", schoolText(classifiers, f[School])),
            "  </diplom>",
        };
        for (const QByteArray& line : recordLines)
            chunk += line + "\r\n";
        if (chunk.size() >= ChunkSize) {
            if (!writeFully(out, chunk))
                return writeFailed();
            chunk.clear();
        }
    }
    if (!writeFully(out, chunk) || !put("</diploms>"))
        return writeFailed();
    return {};
}

QString ExportToXml(const RegisterState& state, const Classifiers& classifiers, QString* error)
{
    const QString path = exportFilePath(state.CurrentFileName);
    QString failure;
    QSaveFile file(path);
    if (!openSaveFile(file)) {
        failure = cannotWriteMessage(path, file.errorString());
    } else if (const QString fault = writeExchangeFile(file, state.DiplomList, classifiers);
               !fault.isEmpty()) {
        file.cancelWriting();
        failure = QStringLiteral("Экспорт реестра \"") +
                  QDir::toNativeSeparators(state.CurrentFileName) + QStringLiteral("\" в файл \"") +
                  QDir::toNativeSeparators(path) + QStringLiteral("\": ") + fault;
    } else {
        failure = commitSaveFile(file);
    }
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
