// What the benchmarks that work on a register read first: the classifiers of a reference
// folder and the register itself. Either says on stderr what could not be read.
#pragma once

#include "core/SilentOperator.h"
#include "reference/ClassifierLoader.h"
#include "reference/Classifiers.h"
#include "reference/SettingsLocation.h"
#include "register/RegisterFile.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace veritan {

inline bool loadBenchClassifiers(const QString& filesDir, Classifiers& classifiers)
{
    SilentOperator op;
    // Only read: the application folder is one where nothing of the benchmark stays.
    const SettingsLocation location(QDir::tempPath(), QFileInfo(filesDir).absoluteFilePath());
    if (loadClassifiers(location, classifiers, op).ok)
        return true;
    std::fprintf(stderr, "the classifiers in %s could not be read\n", qPrintable(filesDir));
    return false;
}

inline bool readBenchRegister(const QString& path, ReadRegisterResult& read)
{
    read = readRegisterFile(path);
    if (read.error.isEmpty())
        return true;
    std::fprintf(stderr, "%s\n", qPrintable(read.error));
    return false;
}

} // namespace veritan
