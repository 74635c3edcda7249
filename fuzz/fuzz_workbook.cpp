// The classifier workbook spec.xls, read with FreeXL: rows or a message naming the workbook.
#include "FuzzSupport.h"

#include "reference/SpecWorkbook.h"

using namespace veritan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::writeInput(data, size, QStringLiteral("VUZspec.xls"));
    const QString label = QStringLiteral("spec.xls");
    const SpecWorkbook book = readSpecWorkbook(path, label);
    if (!book.ok()) {
        fuzz::check(book.rows.isEmpty(), "a faulty workbook gives no rows");
        fuzz::check(fuzz::isOperatorMessage(book.error, u'"' + label + u'"'),
                    "a faulty workbook is named in a Russian message", book.error);
        return 0;
    }
    return 0;
}
