// Reading an exchange file back into record lines. The whole file is checked before anything
// is handed to the register, so a faulty file opens nothing.
#include "exchange/XmlExchange.h"

#include "core/Operator.h"
#include "exchange/ExchangeElementReader.h"
#include "exchange/ExchangeLayoutReader.h"
#include "exchange/ExchangeRecordSink.h"
#include "io/ReadableFile.h"
#include "io/TextFile.h"

#include <QFile>

#include <optional>

namespace veritan {

ReadXmlResult readExchangeFile(const QString& path, const Classifiers& classifiers, Operator& op)
{
    ReadXmlResult result;
    QFile file;
    if (result.error = openRegularFile(file, path, RegisterFileMaxBytes); !result.error.isEmpty())
        return result;
    std::optional<RecordSink> sink(std::in_place, classifiers);
    if (!readExportLayout(file, *sink)) {
        sink.emplace(classifiers);
        if (!file.seek(0)) {
            result.error = cannotReadMessage(path, file.errorString());
            return result;
        }
        result.error =
            readExchangeElements(path, file, [&](const XmlDocument& doc) { sink->add(doc); });
        if (!result.error.isEmpty())
            return result;
    }
    if (!sink->unstorable.isEmpty()) {
        result.error = unstorableMessage(path, sink->unstorable);
        return result;
    }
    for (const QString& w : sink->warnings)
        op.message(w);
    result.lines = std::move(sink->lines);
    return result;
}

} // namespace veritan
