// The record editor as the add and edit commands see it. The window implementation is
// RecordEditorDialog; tests answer with scripted values.
#pragma once

#include "records/EditKey.h"
#include "records/EditorFields.h"

namespace veritan {

class RecordEditor
{
public:
    virtual ~RecordEditor() = default;
    // What the editor holds now; values carry over from one showing to the next.
    virtual EditorFields currentFields() const = 0;
    // Puts fields into the editor, shows it with the edit key and the focus on the registration
    // number, and waits. True when the operator confirmed and the fields passed; fields then
    // holds what was confirmed.
    virtual bool show(EditorFields& fields, const EditKey& key) = 0;
};

} // namespace veritan
