// A hand-made set of classifiers for tests whose expected files must not change with the
// sample "Files": some names repeat, so that lookups by name give the first position or id.
#pragma once

#include "reference/Classifiers.h"

namespace veritan::test {

// Levels: 0 "высшее/специалист", 1 "высшее/бакалавр", 2 "высшее/специалист".
// Types: 0 "Диплом специалиста", 1 "Диплом бакалавра", 2 "Диплом бакалавра".
// Institutions: id 1 "Университет \"Север\" & Ко", ids 5 and 7 both "Институт Заречья".
Classifiers smallClassifiers();

} // namespace veritan::test
