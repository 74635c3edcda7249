#!/usr/bin/env bash
# Makes the spreadsheet fixtures of the table tests again with LibreOffice (Debian package
# libreoffice-calc-nogui), so that the readers are tested on files another program wrote:
# each table is written here as a flat OpenDocument file (.fods) and converted by
# "soffice --headless --convert-to". The resulting files are committed; the tests never run
# LibreOffice. The CSV fixture is written by hand in Windows-1251.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

head='<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
 <number:date-style style:name="N1"><number:day number:style="long"/><number:text>.</number:text>
  <number:month number:style="long"/><number:text>.</number:text><number:year number:style="long"/></number:date-style>
 <style:style style:name="ce1" style:family="table-cell" style:data-style-name="N1"/>
</office:automatic-styles>
<office:body><office:spreadsheet>'
tail='</office:spreadsheet></office:body></office:document>'
t() { printf '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' "$1"; }
n() { printf '<table:table-cell office:value-type="float" office:value="%s"><text:p>%s</text:p></table:table-cell>' "$1" "$1"; }
d() { printf '<table:table-cell table:style-name="ce1" office:value-type="date" office:date-value="%s"><text:p>%s</text:p></table:table-cell>' "$1" "$1"; }
e() { printf '<table:table-cell/>'; }
row() { printf '<table:table-row>%s</table:table-row>\n' "$*"; }

# A dean's list: a merged title above the headings, an empty row, headings in an order of the
# dean's office in capitals and small letters, dates as date cells, document numbers as texts
# (one with a leading zero), years as numbers, and one number too short for a document.
{
  echo "$head"
  echo '<table:table table:name="Выпуск 2024">'
  printf '<table:table-row><table:table-cell table:number-columns-spanned="6" office:value-type="string"><text:p>Список выпускников экономического факультета, 2024</text:p></table:table-cell><table:covered-table-cell table:number-columns-repeated="5"/></table:table-row>\n'
  row "$(e)"
  row "$(t '№ п/п')$(t 'ФАМИЛИЯ')$(t 'имя')$(t 'Отчество')$(t 'Дата выдачи')$(t 'Серия')$(t 'Номер')$(t 'Рег. номер')$(t 'Специальность')$(t 'Специализация')$(t 'Квалификация')$(t 'Год поступления')$(t 'Год окончания')"
  row "$(n 1)$(t 'Андреева')$(t 'Мария')$(t 'Павловна')$(d 2024-06-28)$(t 'ЭК')$(t '0123456')$(t '24-001')$(t 'Экономика')$(t 'Финансы и кредит')$(t 'Экономист')$(n 2020)$(n 2024)"
  row "$(n 2)$(t 'БОРИСОВ')$(t 'Глеб')$(t 'Игоревич')$(d 2024-06-28)$(t 'ЭК')$(t '0123457')$(t '24-002')$(t 'Экономика')$(t 'Финансы и кредит')$(t 'Экономист')$(n 2020)$(n 2024)"
  row "$(n 3)$(t 'Васильева-Грин')$(t 'Ольга')$(t 'Сергеевна')$(d 2024-06-28)$(t 'ЭК')$(t '0123458')$(t '24-003')$(t 'Экономика')$(t 'Бухгалтерский учёт')$(t 'Экономист')$(n 2019)$(n 2024)"
  row "$(n 4)$(t 'Гусев')$(t 'Денис')$(t 'Олегович')$(d 2024-06-28)$(t 'ЭК')$(t '12')$(t '24-004')$(t 'Экономика')$(t 'Бухгалтерский учёт')$(t 'Экономист')$(n 2020)$(n 2024)"
  echo '</table:table>'
  echo "$tail"
} > "$work/dean_list.fods"

# A sheet with an empty row among the records and a total row below them, the total a formula
# whose value the file keeps.
{
  echo "$head"
  echo '<table:table table:name="Лист1">'
  row "$(t 'Рег.номер')$(t 'Уровень')$(t 'Документ')$(t 'Фамилия')$(t 'Имя')$(t 'Отчество')$(t 'Пост.')$(t 'Оконч.')$(t 'Дата вруч.')$(t 'Серия')$(t 'Номер')$(t 'Специальность')$(t 'Специализация')$(t 'Квалификация')"
  row "$(t '7001')$(t 'высшее/магистр')$(t 'Диплом с отличием')$(t 'Дмитриев')$(t 'Егор')$(t 'Львович')$(n 2018)$(n 2020)$(d 2020-07-01)$(t 'МГ')$(t '7000001')$(t 'Право')$(t 'Гражданское право')$(t 'Магистр права')"
  row "$(t '7002')$(t 'высшее/магистр')$(t 'Диплом с отличием')$(t 'Ершова')$(t 'Жанна')$(t 'Зиновьевна')$(n 2018)$(n 2020)$(d 2020-07-01)$(t 'МГ')$(t '7000002')$(t 'Право')$(t 'Гражданское право')$(t 'Магистр права')"
  row "$(e)"
  row "$(t '7003')$(t 'высшее/магистр')$(t 'Диплом с отличием')$(t 'Ильин')$(t 'Кирилл')$(t 'Маркович')$(n 2018)$(n 2020)$(d 2020-07-01)$(t 'МГ')$(t '7000003')$(t 'Право')$(t 'Уголовное право')$(t 'Магистр права')"
  printf '<table:table-row>%s<table:table-cell table:formula="of:=COUNTA([.D2:.D5])" office:value-type="float" office:value="3"><text:p>3</text:p></table:table-cell></table:table-row>\n' "$(t 'Итого:')$(e)$(e)"
  echo '</table:table>'
  echo "$tail"
} > "$work/with_gaps.fods"

for name in dean_list with_gaps; do
  for kind in xlsx ods; do
    soffice --headless --convert-to "$kind" --outdir "$work" "$work/$name.fods" >/dev/null
    cp "$work/$name.$kind" "$name.$kind"
  done
done
soffice --headless --convert-to xls --outdir "$work" "$work/dean_list.fods" >/dev/null
cp "$work/dean_list.xls" dean_list.xls

# What the student information system gives out: Windows-1251, semicolons, CR LF, a quoted
# speciality holding a semicolon and quotes, the institution under its name of 1995, which the
# import takes to the name in force when the diploma was issued.
printf '%s\r\n' \
  'Фамилия;Имя;Отчество;Уровень образования;Тип документа;Серия;Номер;Дата выдачи;Рег. номер;Специальность;Специализация;Квалификация;Год поступления;Год окончания;Учреждение образования;Личный номер' \
  'Жуков;Пётр;Ильич;высшее/специалист;Диплом специалиста;ПП;1000001;30.06.2005;С-1;"Машины и аппараты; ""пищевые""";Технология;Инженер-механик;2000;2005;Приозёрный политехнический институт;3010180A001PB1' \
  'Зайцева;Ирина;Олеговна;высшее/специалист;Диплом специалиста;ПП;1000002;30.06.2005;С-2;Машиностроение;Технология;Инженер;2000;2005;Приозёрный политехнический институт;' \
  | iconv -f UTF-8 -t CP1251 > sis_export.csv
