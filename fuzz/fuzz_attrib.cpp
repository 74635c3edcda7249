// Attrib.xml: the institution and the year of issue, and the file written from them.
#include "FuzzSupport.h"

#include "reference/ClassifierFiles.h"

using namespace veritan;

// A refused input is a good outcome once its message passes the check; an accepted one must
// survive being written and read again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::writeInput(data, size, QStringLiteral("VUZAttrib.xml"));
    const QString label = QStringLiteral("Attrib.xml");
    InstitutionAttributes read;
    const QString error = readAttribFile(path, label, read);
    if (!error.isEmpty()) {
        fuzz::check(fuzz::isOperatorMessage(error, u'"' + label + u'"'),
                    "a faulty Attrib.xml is named in a Russian message", error);
        return 0;
    }
    fuzz::check(read.year >= 1991, "the year is 1991 or later");

    const QByteArray content = attribFileContent(read);
    // The copy has its own file name, so the input stays in the scratch folder beside it when the
    // comparison fails.
    const QString copy = fuzz::writeInput(reinterpret_cast<const uint8_t*>(content.constData()),
                                          size_t(content.size()), QStringLiteral("copy.xml"));
    // A fresh object, not the one already read, so equal values can only come from the copy or
    // from defaults that read holds as well.
    InstitutionAttributes again;
    const QString error2 = readAttribFile(copy, label, again);
    fuzz::check(error2.isEmpty() && again.schoolId == read.schoolId && again.year == read.year,
                "the written attributes read back the same", error2);
    return 0;
}
