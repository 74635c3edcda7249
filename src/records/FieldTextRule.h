// What the record editor lets into each of its text fields, whether typed, pasted or brought in
// from a table: the characters a record field can hold, and for the name, series and number
// fields their own characters and lengths, no control character among them.
#pragma once

#include <QStringView>

namespace veritan {

enum class FieldTextKind { Text, Name, Series, Digits };

inline constexpr int SeriesMaxLength = 6;
inline constexpr int NumberMaxLength = 7;

struct FieldTextRule
{
    FieldTextKind kind = FieldTextKind::Text;
    int maxLength = -1; // -1: no limit
};

// The rule of a record field (a position of DocumentRecord's Field).
FieldTextRule fieldTextRule(int field);

// Whether the text passes the rule.
bool fieldTextAccepted(const FieldTextRule& rule, QStringView text);
// The first character the rule refuses, or -1 (the length is not looked at).
qsizetype firstRefusedChar(const FieldTextRule& rule, QStringView text);

} // namespace veritan
