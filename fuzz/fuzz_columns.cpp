// Columns.xml: the visibility of the sixteen list columns, and the file written from it.
#include "FuzzSupport.h"

#include "reference/ClassifierFiles.h"

using namespace veritan;

// Reads the flags, writes them out and reads them again; a refused input ends early, after its
// message is checked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::writeInput(data, size, QStringLiteral("VUZColumns.xml"));
    const QString label = QStringLiteral("Columns.xml");
    ColumnVisibility read{};
    const QString error = readColumnsFile(path, label, read);
    if (!error.isEmpty()) {
        fuzz::check(fuzz::isOperatorMessage(error, u'"' + label + u'"'),
                    "a faulty Columns.xml is named in a Russian message", error);
        return 0;
    }
    const QByteArray content = columnsFileContent(read);
    const QString copy = fuzz::writeInput(reinterpret_cast<const uint8_t*>(content.constData()),
                                          size_t(content.size()), QStringLiteral("copy.xml"));
    ColumnVisibility again{};
    // Starts from the opposite of read's initial flags. If a column hidden in read were missing
    // from the copy, it would stay true here and the comparison would fail; starting from {} would
    // leave both false and hide the loss.
    again.fill(true);
    const QString error2 = readColumnsFile(copy, label, again);
    fuzz::check(error2.isEmpty() && again == read, "the written visibility reads back the same",
                error2);
    return 0;
}
