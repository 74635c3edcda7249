// Reads every reference file at start: the level, type and institution classifiers, the saved
// column visibility and the institution attributes.
#pragma once

#include "reference/ClassifierFiles.h"
#include "reference/Classifiers.h"
#include "reference/SettingsLocation.h"

#include <optional>

namespace veritan {

class Operator;

struct LoadedSettings
{
    // False when a classifier is missing or unreadable; the application then ends, with exit
    // status 1, after the message has been shown.
    bool ok = false;
    std::optional<ColumnVisibility> columns; // absent: all columns keep their default visibility
    bool attributesMissing = true;           // the attributes dialog is to be shown
    InstitutionAttributes attributes;
};

LoadedSettings loadClassifiers(const SettingsLocation& location, Classifiers& classifiers,
                               Operator& op);

QString missingSchoolsMessage();

} // namespace veritan
