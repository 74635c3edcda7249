#include "records/EditorRecordLine.h"

#include "reference/Classifiers.h"
#include "io/Cp1251.h"
#include "io/DateText.h"
#include "register/DocumentRecord.h"

namespace veritan {

QByteArray recordLineFromEditor(const EditorFields& e, QByteArrayView school)
{
    const bool noPasp = e.pasp.isEmpty() || e.pasp == paspNotGivenText();
    RecordFields f;
    f[RegNum] = cp1251::encode(e.regNum);
    f[Level] = QByteArray::number(e.levelIndex);
    f[DocType] = QByteArray::number(e.docTypeIndex);
    f[F] = cp1251::encode(e.f);
    f[I] = cp1251::encode(e.i);
    f[O] = cp1251::encode(e.o);
    f[Start] = cp1251::encode(e.start);
    f[Stop] = cp1251::encode(e.stop);
    f[Create] = formatDateText(e.create).toLatin1();
    f[Ser] = cp1251::encode(e.ser);
    f[Num] = cp1251::encode(e.num);
    f[Pasp] = noPasp ? QByteArray(PaspNotSet) : cp1251::encode(e.pasp);
    f[Spec] = cp1251::encode(e.spec);
    f[Spz] = cp1251::encode(e.spz);
    f[Kw] = cp1251::encode(e.kw);
    f[School] = school.toByteArray();
    return JoinRecord(f);
}

namespace {

QString badFieldMessage(qsizetype recordIndex, const QString& field, QByteArrayView value,
                        const QString& expected)
{
    return QStringLiteral("Запись № ") + QString::number(recordIndex + 1) +
           QStringLiteral(" не может быть исправлена: поле \"") + field +
           QStringLiteral("\" содержит \"") + cp1251::decode(value) + QStringLiteral("\", а не ") +
           expected + u'.';
}

} // namespace

EditorFieldsRead editorFieldsFromRecord(QByteArrayView line, qsizetype recordIndex,
                                        const Classifiers& classifiers)
{
    const RecordFieldViews v = splitRecordViews(line);
    EditorFieldsRead read;
    const auto type = parseInt(v[DocType]);
    if (!type) {
        read.error = badFieldMessage(recordIndex, QStringLiteral("Тип документа"), v[DocType],
                                     QStringLiteral("номер типа документа из классификатора"));
        return read;
    }
    const auto level = parseInt(v[Level]);
    if (!level) {
        read.error = badFieldMessage(recordIndex, QStringLiteral("Уровень образования"), v[Level],
                                     QStringLiteral("номер уровня образования из классификатора"));
        return read;
    }
    const QDate create = parseDateText(v[Create]);
    if (!create.isValid()) {
        read.error = badFieldMessage(recordIndex, QStringLiteral("Дата выдачи"), v[Create],
                                     QStringLiteral("дату вида ДД.ММ.ГГГГ"));
        return read;
    }
    EditorFields& e = read.fields;
    read.storedDocType = *type;
    e.docTypeIndex = classifiers.docTypeName(*type) ? *type : -1;
    e.levelIndex = classifiers.levelName(*level) ? *level : -1;
    e.regNum = cp1251::decode(v[RegNum]);
    e.f = cp1251::decode(v[F]);
    e.i = cp1251::decode(v[I]);
    e.o = cp1251::decode(v[O]);
    e.start = cp1251::decode(v[Start]);
    e.stop = cp1251::decode(v[Stop]);
    e.create = create;
    e.ser = cp1251::decode(v[Ser]);
    e.num = cp1251::decode(v[Num]);
    e.pasp = isPaspNotGiven(v[Pasp]) ? paspNotGivenText() : cp1251::decode(v[Pasp]);
    e.spec = cp1251::decode(v[Spec]);
    e.spz = cp1251::decode(v[Spz]);
    e.kw = cp1251::decode(v[Kw]);
    e.school = parseInt(v[School]).value_or(-1); // only names the institution shown
    return read;
}

} // namespace veritan
