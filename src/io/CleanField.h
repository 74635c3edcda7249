// Clean-up of a field text before a register is saved: stray punctuation and blanks go, and the
// speciality, specialization and qualification texts get one capitalisation.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace veritan {

// Works on the Windows-1251 bytes of the text.
QByteArray CleanField(QByteArrayView value, bool capitalise);
QString CleanField(const QString& value, bool capitalise);

} // namespace veritan
