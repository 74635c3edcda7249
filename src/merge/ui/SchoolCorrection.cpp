/*
 * Fills the correction dialog from a request, runs it and turns its result into an id or nothing.
 */
#include "merge/ui/SchoolCorrection.h"

#include "merge/ui/NameCorrectionDialog.h"

namespace veritan {

std::optional<int> askSchoolCorrection(const Classifiers& classifiers,
                                       const SchoolCorrectionRequest& request, QWidget* parent)
{
    NameCorrectionDialog form(classifiers, parent);
    if (request.listDate)
        form.fillSchoolList(*request.listDate);
    form.setOldSchoolName(request.oldName);
    if (!request.issueDateText.isEmpty())
        form.setIssueDateText(request.issueDateText);
    // Escape ends a QDialog with 0, neither Yes nor Abort, and also counts as no choice.
    if (form.exec() != NameCorrectionDialog::Yes)
        return std::nullopt;
    return form.chosenSchoolId();
}

} // namespace veritan
