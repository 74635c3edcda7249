// What the generator needs from a reference folder: how many levels and types there are,
// the institutions with the history of their names, and the speciality catalogue.
#pragma once

#include "io/Cp1251.h"
#include "reference/ClassifierFiles.h"
#include "reference/SpecCatalogFile.h"

#include <QDate>
#include <QDir>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace gen {

// Loads the classifier files and the speciality catalogue into one SampleReference, turning their
// texts into Windows-1251 on the way so that record lines can take them as bytes. The names of one
// institution are grouped under its code, and a failed read or an empty list ends the load with an
// exception. RecordMaker keeps a reference to the result and hands out pointers to its school
// names, so it must outlive both and stay unchanged.
struct SchoolName
{
    int id;
    QDate validFrom;
    std::string name; // Windows-1251, as in the classifier
};

struct SpecChoice
{
    std::string spec, specialisation, qualification; // Windows-1251
};

struct SampleReference
{
    int levelCount = 0;
    int typeCount = 0;
    std::vector<std::vector<SchoolName>> institutions; // names of each SchoolCode, file order
    std::vector<SpecChoice> specs;
    std::vector<std::string> shownTexts; // classifier names a search may look at
    // Looked up by a record's type number, so it needs one entry for each of the typeCount types.
    std::vector<std::string> typeNames;  // Windows-1251, in file order
};

inline std::string cp(const QString& text)
{
    return veritan::cp1251::encode(text).toStdString();
}

inline SampleReference loadSampleReference(const QString& filesDir)
{
    const QDir dir(filesDir);
    auto fail = [](const QString& message) { throw std::runtime_error(message.toStdString()); };
    SampleReference ref;

    QList<veritan::ClassifierEntry> levels, types;
    QString error =
        veritan::readClassifierXml(dir.filePath(QStringLiteral("VUZlevels.xml")),
                                   QStringLiteral("levels.xml"), "EducationLevels", levels);
    // Runs only while error is empty, so the first failure is the one thrown below.
    if (error.isEmpty())
        error = veritan::readClassifierXml(dir.filePath(QStringLiteral("VUZtypes.xml")),
                                           QStringLiteral("types.xml"), "DocumentTypes", types);
    QList<veritan::SchoolNameEntry> schools;
    if (error.isEmpty())
        error = veritan::readSchoolsFile(dir.filePath(QStringLiteral("VUZSchools.xml")),
                                         QStringLiteral("Schools.xml"), schools);
    if (!error.isEmpty())
        fail(error);
    // RecordMaker picks an institution by a modulo of their count, which an empty list would turn
    // into a division by zero.
    if (levels.isEmpty() || types.isEmpty() || schools.isEmpty())
        fail(QStringLiteral("пустой классификатор в ") + filesDir);
    ref.levelCount = int(levels.size());
    ref.typeCount = int(types.size());
    for (const auto& c : levels)
        ref.shownTexts.push_back(cp(c.name));
    for (const auto& c : types) {
        ref.shownTexts.push_back(cp(c.name));
        ref.typeNames.push_back(cp(c.name));
    }

    std::map<int, std::size_t> byCode;
    for (const auto& s : schools) {
        // The size before growth is the new group's position: codes 7, 3, 7 give 0, 1, 0. A code
        // seen before keeps its stored position.
        auto [it, added] = byCode.emplace(s.schoolCode, ref.institutions.size());
        if (added)
            ref.institutions.emplace_back();
        ref.institutions[it->second].push_back(SchoolName{s.id, s.validFrom, cp(s.name)});
        ref.shownTexts.push_back(cp(s.name));
    }

    const auto catalogue = veritan::readSpecCatalog(dir.filePath(QStringLiteral("VUZspec.xml")));
    if (!catalogue.ok())
        fail(catalogue.error);
    // TarvikSections builds specKeys in this same order, and one picked position must mean the
    // same entry in both.
    for (const auto& e : catalogue.entries)
        ref.specs.push_back(
            SpecChoice{cp(e.speciality), cp(e.specialization), cp(e.qualification)});
    if (ref.specs.empty())
        fail(QStringLiteral("пустой каталог специальностей в ") + filesDir);
    // Texts shared by several entries are added again each time.
    for (const auto& s : ref.specs)
        ref.shownTexts.insert(ref.shownTexts.end(), {s.spec, s.specialisation, s.qualification});
    return ref;
}

} // namespace gen
