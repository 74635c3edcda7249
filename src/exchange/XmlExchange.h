// The XML exchange file, in which levels, types and institutions appear by name, so that a
// register can be passed to other systems and read back from them.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

namespace veritan {

class Classifiers;
class Operator;
class Progress;
struct RegisterState;

// Element names of the exchange file in the order of the record fields; RegNum is the
// attribute of each document element.
inline constexpr const char* ExchangeElementNames[] = {
    "RegNum", "Level", "DocType", "F",    "I",    "O",   "Start", "Stop",
    "Create", "Ser",   "Num",     "Pasp", "Spec", "Spz", "Kw",    "School",
};

// Where the export of a register goes: "Export_" + base name + ".xml" beside the register file.
QString exportFilePath(const QString& registerPath);

// Writes the exchange file of the given record lines, line by line as other systems expect it
// (Windows-1251, CR LF). Gives an error text naming the record or the write that failed; the
// records before that one are then written whole. The records are formatted on every core in
// chunks written in order: the file is the same whatever the threads and the chunks.
// progress, when given, moves with the records written.
QString writeExchangeFile(QIODevice& out, const QList<QByteArray>& lines,
                          const Classifiers& classifiers, Progress* progress = nullptr);

// Writes the export of the open register; an earlier export stays whole when writing fails.
// Gives the full path of the file, or an empty text with the reason in *error. progress, when
// given, is shown while the file is written.
QString exportToXml(const RegisterState& state, const Classifiers& classifiers,
                    QString* error = nullptr, Progress* progress = nullptr);

QString exportDoneMessage(const QString& path); // "Сформирован файл \"...\""
QString exportFailedMessage(const QString& reason); // "Ошибка!! Экспорт не выполнен" + reason

// The menu command "Экспорт в XML": writes the export and tells the operator where it is.
// Returns the path of the export, empty when it failed.
QString exportRegister(const RegisterState& state, const Classifiers& classifiers, Operator& op,
                       Progress* progress = nullptr);

struct ReadXmlResult
{
    QList<QByteArray> lines;
    QString error; // empty when the file was read; then no register is to be opened
};

// Reads the documents of an exchange file as record lines. Names the classifiers lack are
// warned about through op once the whole file has proved readable. A file that is not
// well-formed, lacks a part every document needs, declares a document type (DTD) or holds
// text a record line cannot carry gives an error and no lines.
ReadXmlResult readExchangeFile(const QString& path, const Classifiers& classifiers, Operator& op);

} // namespace veritan
