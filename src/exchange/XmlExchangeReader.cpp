// Reading an exchange file back into record lines. The whole file is checked before anything
// is handed to the register, so a faulty file opens nothing.
#include "exchange/XmlExchange.h"

#include "core/Operator.h"
#include "exchange/ExchangeElementReader.h"
#include "exchange/ExchangeLayoutReader.h"
#include "exchange/ExchangeRecordSink.h"
#include "io/FileSnapshot.h"
#include "io/ReadableFile.h"
#include "io/TextFile.h"

#include <QFile>

#include <optional>

#include <sys/stat.h>

namespace veritan {
namespace {

// Device, inode, size and modification time of an open file, to tell whether another program
// wrote it while it was read.
struct OpenFileState
{
    struct stat st = {};
    bool known = false;
    explicit OpenFileState(const QFile& file) { known = ::fstat(file.handle(), &st) == 0; }
    bool operator==(const OpenFileState& o) const
    {
        return known && o.known && st.st_dev == o.st.st_dev && st.st_ino == o.st.st_ino &&
               st.st_size == o.st.st_size && st.st_mtim.tv_sec == o.st.st_mtim.tv_sec &&
               st.st_mtim.tv_nsec == o.st.st_mtim.tv_nsec;
    }
};

} // namespace

ReadXmlResult readExchangeFile(const QString& path, const Classifiers& classifiers, Operator& op)
{
    ReadXmlResult result;
    QFile file;
    if (result.error = openRegularFile(file, path, RegisterFileMaxBytes); !result.error.isEmpty())
        return result;
    const OpenFileState before(file);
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
    // The file is read in parts; parts of two versions of it make records neither would give.
    if (!(OpenFileState(file) == before)) {
        result.error = changedWhileReadMessage(path);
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
