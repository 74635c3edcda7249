#include "app/UserManual.h"

#include "core/Operator.h"

namespace veritan {

void openManual(const SettingsLocation& location, Operator& op)
{
    op.openDocument(location.manualPath());
}

} // namespace veritan
