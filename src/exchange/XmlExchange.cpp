/*
 * Writes the records of a register as an XML exchange file beside it and tells the operator how
 * that went. exportRegister shows the progress and the final message around exportToXml, which
 * opens the output, has writeExchangeFile fill it, and then commits or cancels it. Within
 * writeExchangeFile, chunks of records are formatted in parallel, while the writing step takes
 * them in order and stops at the first failure. Errors travel upwards as texts, an empty one
 * meaning success.
 */
#include "exchange/XmlExchange.h"

#include "core/Operator.h"
#include "core/ParallelInOrder.h"
#include "core/Progress.h"
#include "core/WorkPieces.h"
#include "exchange/ExchangeRecordFormat.h"
#include "io/GeneratedFile.h"
#include "io/TextFile.h"
#include "register/DocumentRecord.h"
#include "register/RegisterState.h"

#include <QDir>
#include <QFileInfo>

namespace veritan {

QString exportFilePath(const QString& registerPath)
{
    // A relative register path is resolved against the current directory here, so the result is a
    // full path.
    const QString folder = QFileInfo(registerPath).absolutePath();
    return QDir(folder).filePath(QStringLiteral("Export_") + fileBaseName(registerPath) +
                                 QStringLiteral(".xml"));
}

QString writeExchangeFile(QIODevice& out, const QList<QByteArray>& lines,
                          const Classifiers& classifiers, Progress* progress)
{
    // Stands in when no progress is given, so that the steps below need no null checks; declared
    // first so that it outlives them.
    NullProgress noProgress;
    ProgressSteps steps(progress ? *progress : noProgress, lines.size());
    // The device's error text is read at the moment of the call, so this must follow the failed
    // write directly, before anything else touches the device.
    auto writeFailed = [&]() -> QString {
        return QStringLiteral("ошибка записи: ") + out.errorString();
    };
    // Built once, before the chunks start: it converts and escapes the classifier names, and the
    // formatting threads then share it read-only.
    const ExchangeRecordFormat format(classifiers);
    if (!writeFully(out, "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<diploms>\r\n"))
        return writeFailed();

    // The chunks are formatted on every core and written in their order.
    const Pieces chunks(lines.size(), ExportedRecordPieces);
    struct Chunk
    {
        ExchangeBuffer buffer;
        RecordFault fault;
    };
    QString failure;
    writeChunksInOrder<Chunk>(
        chunks.count(),
        [&](Chunk& chunk, qsizetype c) {
            // Empties the text but keeps the memory, since a chunk object may have served earlier
            // records.
            chunk.buffer.clear();
            chunk.fault = format.records(chunk.buffer, lines, chunks.begin(c), chunks.end(c));
        },
        [&](const Chunk& chunk, qsizetype c) {
            // The records before a faulty one are written whole, nothing of that one.
            if (!writeFully(out, chunk.buffer.data(), chunk.buffer.size())) {
                failure = writeFailed();
                return false;
            }
            steps.at(chunks.end(c));
            const RecordFault& f = chunk.fault;
            if (f.record >= 0) {
                // The index counts from the start of the whole list, not of the chunk, and is
                // shown from one: index 41 is reported as record 42.
                failure = QStringLiteral("запись ") + QString::number(f.record + 1) +
                          QStringLiteral(", поле ") + QLatin1String(ExchangeElementNames[f.field]) +
                          (f.inName ? QStringLiteral(": название из классификатора содержит "
                                                     "управляющий символ с кодом ") +
                                          QString::number(f.byte) +
                                          QStringLiteral(", недопустимый в файле XML")
                                    : QStringLiteral(": управляющий символ с кодом ") +
                                          QString::number(f.byte) +
                                          QStringLiteral(" недопустим в файле XML"));
                // Ends the writing, so that no later chunk follows the gap and this failure is the
                // one reported.
                return false;
            }
            return true;
        });
    if (!failure.isEmpty())
        return failure;
    // Reached only when every chunk was written; after a failure the root element stays unclosed.
    // An empty list still gives a well-formed file with an empty root.
    if (!writeFully(out, "</diploms>\r\n"))
        return writeFailed();
    return {};
}

QString exportToXml(const RegisterState& state, const Classifiers& classifiers, QString* error,
                    Progress* progress)
{
    const QString path = exportFilePath(state.fileName);
    QString failure;
    // The export is made again from the register at any time, so its commit does not wait for
    // the disk: a durable write of its four to five times the register's size would cost more
    // than everything else the export does.
    GeneratedFile file(path, OutputMode::asPrivateAs(state.fileName),
                       GeneratedFile::Durability::LeftToSystem);
    // The branch is empty on purpose: when the file cannot be opened, failure already holds the
    // reason, and there is nothing to write, cancel or commit.
    if (failure = file.openNew(); !failure.isEmpty()) {
    } else if (const QString fault = writeExchangeFile(file, state.records, classifiers, progress);
               !fault.isEmpty()) {
        // Drops the partial output instead of committing it, which keeps an earlier export whole.
        file.cancelWriting();
        failure = QStringLiteral("Экспорт реестра \"") +
                  QDir::toNativeSeparators(state.fileName) + QStringLiteral("\" в файл \"") +
                  QDir::toNativeSeparators(path) + QStringLiteral("\": ") + fault;
    } else {
        // The commit can fail too, and its text then takes the same way out as the other failures.
        failure = file.commit();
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

QString exportRegister(const RegisterState& state, const Classifiers& classifiers, Operator& op,
                       Progress* progress)
{
    if (!state.isOpen())
        return {};
    QString error;
    QString path;
    if (progress) {
        // The guard lives only in this block, so its cleanup runs before the operator gets the
        // message below, and also if the export throws.
        ProgressGuard hideAtEnd(*progress);
        progress->show(QStringLiteral("Выполняется экспорт в XML"));
        path = exportToXml(state, classifiers, &error, progress);
    } else {
        path = exportToXml(state, classifiers, &error);
    }
    // An empty path is the only sign of failure; error is meaningful only then.
    op.message(path.isEmpty() ? exportFailedMessage(error) : exportDoneMessage(path));
    return path;
}

} // namespace veritan
