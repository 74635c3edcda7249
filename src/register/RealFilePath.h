// The one name of a register file whatever name it was opened by: a symbolic link stands for
// the file it points to, and a folder on the way for its real path. What is kept beside a
// register (its lock, its recovery journal) is named after it, so that two names of one file
// share them.
#pragma once

#include <QString>

namespace veritan {

// The canonical path of the file at path; for a file that does not exist (yet), the name in
// the canonical path of its folder.
QString realFilePath(const QString& path);

} // namespace veritan
