// The speciality catalogue: its entries, and the catalogue written from them read back alike.
#include "FuzzSupport.h"

#include "reference/SpecCatalogFile.h"

using namespace veritan;

namespace {
// Entries are compared in order, so the same entries in another order count as different. The size
// test comes first and keeps b[i] within range.
bool sameEntries(const QList<SpecCatalogEntry>& a, const QList<SpecCatalogEntry>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].code != b[i].code || a[i].speciality != b[i].speciality ||
            a[i].specialization != b[i].specialization || a[i].qualification != b[i].qualification)
            return false;
    return true;
}
} // namespace

// Unlike a target that accepts an error message as a result, this one demands that every input
// reads, whatever its bytes; the entries are then written out and read back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::writeInput(data, size, QStringLiteral("VUZspec.xml"));
    const SpecCatalogRead read = readSpecCatalog(path);
    fuzz::check(read.ok(), "a readable catalogue reads", read.error);
    for (const SpecCatalogEntry& e : read.entries)
        fuzz::check(!e.code.contains(u'~') && !e.speciality.contains(u'~') &&
                        !e.specialization.contains(u'~'),
                    "the first three fields hold no \"~\"");

    const QString copy = fuzz::scratchPath(QStringLiteral("copy.xml"));
    const QString written = writeSpecCatalog(copy, read.entries);
    fuzz::check(written.isEmpty(), "the catalogue is written", written);
    const SpecCatalogRead again = readSpecCatalog(copy);
    // The detail shows both entry counts: "3/2" means an entry was lost on the way, while equal
    // counts point to a changed field, a changed order or a failed second read.
    fuzz::check(again.ok() && sameEntries(again.entries, read.entries),
                "a written catalogue reads back the same entries",
                QString::number(read.entries.size()) + u'/' +
                    QString::number(again.entries.size()));
    return 0;
}
