#include "app/UserManual.h"

#include "app/Operator.h"

namespace veritan {

void openManual(const SettingsLocation& location, Operator& op)
{
    op.openDocument(location.manualPath());
}

} // namespace veritan
