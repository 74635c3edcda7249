/*
 * Loads the reference files in a fixed order, filling the caller's Classifiers and returning the
 * remaining settings. The level, type and institution lists are required: the first one missing or
 * faulty is reported through op and ends the load with ok false. Column visibility and attributes
 * are optional: a missing file passes silently, a faulty one is reported, and the load goes on
 * with defaults. The indexes are built once the three lists are complete, so the lookups must not
 * be relied on after a failed load.
 */
#include "reference/ClassifierLoader.h"

#include "core/Operator.h"

#include <QFileInfo>

namespace veritan {

QString missingSchoolsMessage()
{
    return QStringLiteral("Внимание! Отсутствует справочник учебных заведений! Дальнейшая работа "
                          "невозможна!!");
}

LoadedSettings loadClassifiers(const SettingsLocation& location, Classifiers& classifiers,
                               Operator& op)
{
    // ok starts false, so each early return below reports failure without setting it.
    LoadedSettings result;
    struct XmlClassifier
    {
        const char16_t* name;
        const char* section;
        QList<ClassifierEntry>* target;
    };
    // The targets are the caller's own lists, filled in place; a fault in the second file leaves
    // the first list loaded.
    const XmlClassifier xmlFiles[] = {
        {u"levels.xml", "EducationLevels", &classifiers.levels},
        {u"types.xml", "DocumentTypes", &classifiers.docTypes},
    };
    for (const auto& f : xmlFiles) {
        const QString label = QString::fromUtf16(f.name);
        const QString path = location.path(label);
        if (!QFileInfo::exists(path)) {
            op.message(SettingsLocation::missingFileMessage(label));
            return result;
        }
        const QString error = readClassifierXml(path, label, f.section, *f.target);
        if (!error.isEmpty()) {
            op.message(error);
            return result;
        }
    }

    const QString schoolsPath = location.path(QStringLiteral("Schools.xml"));
    if (!QFileInfo::exists(schoolsPath)) {
        op.message(missingSchoolsMessage());
        return result;
    }
    if (const QString error = readSchoolsFile(schoolsPath, QStringLiteral("Schools.xml"),
                                              classifiers.schools);
        !error.isEmpty()) {
        op.message(error);
        return result;
    }
    // Must follow the last of the three lists, since the indexes hold positions in them.
    classifiers.rebuildIndexes();

    const QString columnsPath = location.path(QStringLiteral("Columns.xml"));
    if (QFileInfo::exists(columnsPath)) {
        // Read into a local, so that after a fault result.columns stays absent instead of hiding
        // every column.
        ColumnVisibility columns{};
        const QString error = readColumnsFile(columnsPath, QStringLiteral("Columns.xml"), columns);
        if (error.isEmpty())
            result.columns = columns;
        else
            op.message(error);
    }

    const QString attribPath = location.path(QStringLiteral("Attrib.xml"));
    if (QFileInfo::exists(attribPath)) {
        const QString error =
            readAttribFile(attribPath, QStringLiteral("Attrib.xml"), result.attributes);
        if (error.isEmpty())
            result.attributesMissing = false;
        else
            op.message(error);
    }
    // attributesMissing is still true both for a missing file and for a faulty one; either way the
    // defaults are handed back.
    if (result.attributesMissing)
        result.attributes = InstitutionAttributes{};
    result.ok = true;
    return result;
}

} // namespace veritan
