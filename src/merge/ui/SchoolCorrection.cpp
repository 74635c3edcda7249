#include "merge/ui/SchoolCorrection.h"

#include "merge/ui/TChangeSchoolForm.h"

namespace veritan {

std::optional<int> askSchoolCorrection(const Classifiers& classifiers,
                                       const SchoolCorrectionRequest& request, QWidget* parent)
{
    TChangeSchoolForm form(classifiers, parent);
    if (request.listDate)
        form.InitSchoolsList(*request.listDate);
    form.setOldSchoolName(request.oldName);
    if (!request.issueDateText.isEmpty())
        form.setIssueDateText(request.issueDateText);
    if (form.exec() != TChangeSchoolForm::Yes)
        return std::nullopt;
    return form.ChosenSchoolId();
}

} // namespace veritan
