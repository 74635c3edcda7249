// The merge command of the main window ("Объединение файлов"): choice of the sources and the
// result name, the checks on them, then one RegisterMerge run.
#pragma once

#include "merge/MergeOutcome.h"

#include <QString>
#include <QStringList>

namespace veritan {

class Classifiers;
class Operator;
class Progress;

// Asks for the files and the result name through the operator, then merges.
MergeOutcome mergeRegisters(const Classifiers& classifiers, Operator& op, Progress& progress);

// The command after its dialogs: files as chosen, typedName as typed. The result is typedName +
// ".diplom" and, like "Error.txt", lies in the current working folder unless typedName has a
// folder of its own.
MergeOutcome mergeChosenFiles(const Classifiers& classifiers, Operator& op, Progress& progress,
                              const QStringList& files, const QString& typedName);

// The merge dialog's filter: registers, older files and exchange files, all of them at first.
QString mergeFilter();
// The refusal naming the first of files that is neither a register (".diplom"), an older file
// (".tarvik") nor an exchange file (".xml"); empty when every one can be merged.
QString unmergeableSource(const QStringList& files);

// Whether two paths name one file: links, relative paths and "./" count as the file they lead to.
bool isSameFile(const QString& a, const QString& b);

} // namespace veritan
