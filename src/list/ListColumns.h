// The sixteen columns of the document list, in field order.
#pragma once

#include <QString>

namespace veritan {

struct ListColumn
{
    const char* objectName;
    // Must end in a zero, as the literals do: columnCaption passes no length.
    const char16_t* caption;
    int width;
};

// The index is the field number that filter and sort use, so moving a row puts its caption on
// another field: index 5 must stay «Отчество» for InitialSortColumn to hold.
inline constexpr ListColumn ListColumns[16] = {
    {"RegNo_TLColumn", u"Рег.номер", 75},
    {"EduLevel_TLColumn", u"Уровень", 55},
    {"DocType_TLColumn", u"Документ", 74},
    {"F_TLColumn", u"Фамилия", 72},
    {"I_TLColumn", u"Имя", 61},
    {"O_TLColumn", u"Отчество", 70},
    {"Start_Column", u"Пост.", 38},
    {"Stop_Column", u"Оконч.", 41},
    {"Iss_Column", u"Дата вруч.", 64},
    {"Seria_TLColumn", u"Серия", 41},
    {"Number_TLColumn", u"Номер", 46},
    {"LNumber_TLColumn", u"Личн.номер", 66},
    {"Spec_TLColumn", u"Специальность", 40},
    {"Specialization_TLColumn", u"Специализация", 54},
    {"Kw_TLColumn", u"Квалификация", 74},
    {"SchoolName_TLColumn", u"Учебное заведение", 74},
};

// The list starts sorted by the patronymic, ascending.
inline constexpr int InitialSortColumn = 5;

// Needs column from 0 to 15, as nothing is checked here; ListFilter::description handles its -1
// before calling.
inline QString columnCaption(int column)
{
    return QString::fromUtf16(ListColumns[column].caption);
}

} // namespace veritan
