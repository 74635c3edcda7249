// levels.xml and types.xml: either the entries or a message naming the file, never both.
#include "FuzzSupport.h"

#include "reference/ClassifierFiles.h"

using namespace veritan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::writeInput(data, size, QStringLiteral("VUZlevels.xml"));
    const struct
    {
        const char* section;
        QString label;
    } sections[] = {
        {"EducationLevels", QStringLiteral("levels.xml")},
        {"DocumentTypes", QStringLiteral("types.xml")},
    };
    for (const auto& s : sections) {
        // A name no XML attribute can hold: the list must be filled afresh.
        const QString stale = QStringLiteral("\x01");
        QList<ClassifierEntry> out{ClassifierEntry{7, stale}};
        const QString error = readClassifierXml(path, s.label, s.section, out);
        if (!error.isEmpty()) {
            fuzz::check(fuzz::isOperatorMessage(error, u'"' + s.label + u'"'),
                        "a faulty classifier file is named in a Russian message", error);
            continue;
        }
        for (const ClassifierEntry& c : out)
            fuzz::check(c.name != stale, "the list is filled afresh");
    }
    return 0;
}
