// ".xlsx" tables: rows or a message naming the table, whatever the zip and its XML hold.
#include "FuzzSupport.h"

#include "table/TableReader.h"

using namespace veritan;

// Feeds the fuzzer's bytes to readTable as a file named fuzz.xlsx and checks that it gives either
// an error and no rows, or non-empty rows in order.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::writeInput(data, size, QStringLiteral("fuzz.xlsx"));
    const Table table = readTable(path);
    if (!table.ok()) {
        fuzz::check(fuzz::isOperatorMessage(table.error, QStringLiteral("fuzz.xlsx")),
                    "a message naming the table", table.error);
        fuzz::check(table.rows.isEmpty(), "no rows with a message");
        return 0;
    }
    // Numbers must strictly increase but may leave gaps: 2, 5 passes, 5, 5 fails.
    for (qsizetype i = 0; i < table.rows.size(); ++i)
        fuzz::check(!table.rows.at(i).isEmpty() &&
                        (i == 0 || table.rows.at(i).number > table.rows.at(i - 1).number),
                    "rows holding something, in the order of their numbers");
    return 0;
}
