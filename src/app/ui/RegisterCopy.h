// What work on a thread of its own reads of the open register, as its own copies: the lines
// shared (a write on the window's thread copies them first), the file's bytes they refer into
// held, and the classifiers as they are now, as a dialog may change them meanwhile.
#pragma once

#include "reference/Classifiers.h"
#include "register/RegisterState.h"

#include <QByteArray>
#include <QList>

#include <memory>

namespace veritan {

struct RegisterCopy
{
    RegisterCopy(const RegisterState& state, const Classifiers& c)
        : lines(state.records), keepAlive(state.fileBytes), classifiers(c)
    {
    }
    QList<QByteArray> lines;
    std::shared_ptr<const void> keepAlive;
    Classifiers classifiers;
};

} // namespace veritan
