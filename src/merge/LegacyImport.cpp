/*
 * Converts an older file in two steps: readSections fills m_file, then convert turns its raw lines
 * into register lines in m_records and document keys in m_keys. An institution the classifier
 * lacks is put to the operator; an invalid issue date on such a record, or a refused answer, ends
 * the run with both lists empty. After the last record, findDuplicates sorts the keys and adds
 * report lines for repeated documents. setFileName has to be called before run.
 */
#include "merge/LegacyImport.h"

#include "core/Operator.h"
#include "core/Progress.h"
#include "reference/Classifiers.h"
#include "io/Cp1251.h"
#include "io/DateText.h"
#include "register/DocKeyIndex.h"
#include "register/DocumentRecord.h"

#include <QDir>

#include <algorithm>

namespace veritan {

// The three arguments are kept as references, so they must outlive this object.
LegacyImport::LegacyImport(const Classifiers& classifiers, Operator& op, Progress& progress)
    : m_classifiers(classifiers), m_op(op), m_progress(progress)
{
}

QString LegacyImport::reportHeading()
{
    return QStringLiteral("Обнаружены дубликаты");
}

int LegacyImport::legacyDocTypeIndex(const QString& typeName)
{
    if (typeName == QStringLiteral("Диплом аспиранта"))
        return 8;
    if (typeName == QStringLiteral("Диплом магистра"))
        return 10;
    if (typeName == QStringLiteral("Дубликат диплома"))
        return 1;
    if (typeName == QStringLiteral("Диплом с отличием"))
        return 2;
    return 0;
}

ImportOutcome LegacyImport::run()
{
    ProgressGuard hideAtEnd(m_progress);
    m_progress.show(QStringLiteral("Выполняется открытие файла"));
    if (!readSections())
        return ImportOutcome::Failed;
    m_progress.show(QStringLiteral("Выполняется конвертация файла в формат .diplom"));
    return convert();
}

bool LegacyImport::readSections()
{
    // Starting at -1 lets the first report through even at position 0; after that the display is
    // touched only when the position changes.
    int last = -1;
    m_error = m_file.read(m_fileName, TarvikFile::EmptyRecordLines::Skipped, {},
                          [&](qint64 read, qint64 size) {
                              // The product is formed in 64 bits before the division, so with half
                              // the file read the position is half of ProgressMax. A size of 0
                              // gives position 0 instead of a division by zero.
                              const int position = size > 0 ? int(read * ProgressMax / size) : 0;
                              if (position != last)
                                  m_progress.setPosition(last = position);
                          });
    return m_error.isEmpty();
}

ImportOutcome LegacyImport::convert()
{
    const QList<QByteArray> lines = std::exchange(m_file.records, {});
    const qsizetype n = lines.size();
    QHash<QString, int> corrections; // institution name -> id chosen for it in this import
    ProgressSteps steps(m_progress, n);
    m_records.reserve(n);
    m_keys.reserve(n);

    for (qsizetype i = 0; i < n; ++i) {
        const LegacyFieldViews l = splitLegacyRecordViews(lines.at(i));
        const QString name = cp1251::decode(m_file.institutions.lookup(l[LegacySchoolKey]));
        int id = m_classifiers.SchoolIdByName(name);
        if (id < 0) {
            // The chosen name is brought to the one in force on the date of issue, so that
            // date must be one.
            const QDate issued = parseDateText(l[LegacyCreate]);
            if (!issued.isValid()) {
                m_error = QStringLiteral("Файл \"") + QDir::toNativeSeparators(m_fileName) +
                          QStringLiteral("\", строка ") +
                          QString::number(m_file.recordLineNumbers.at(i)) +
                          QStringLiteral(": дата выдачи \"") + cp1251::decode(l[LegacyCreate]) +
                          QStringLiteral("\" не является датой (ожидается ДД.ММ.ГГГГ)");
                m_records.clear();
                m_keys.clear();
                return ImportOutcome::Failed;
            }
            // The map keeps the id as chosen, before it is fitted to a date, because records with
            // the same name can have different dates. Say id 7 was chosen and is valid from 2000
            // to 2010: a record issued in 2012 gets the id that SchoolIdAtDate finds for 7, while
            // a later one issued in 2005 finds 7 in the map and keeps it. Both ends of the period
            // count as inside.
            auto known = corrections.constFind(name);
            if (known == corrections.cend()) {
                SchoolCorrectionRequest request;
                request.oldName = name;
                request.issueDateText = cp1251::decode(l[LegacyCreate]);
                request.listDate = issued;
                const std::optional<int> chosen = m_op.correctSchoolName(request);
                if (!chosen) {
                    m_records.clear();
                    m_keys.clear();
                    return ImportOutcome::Abandoned;
                }
                known = corrections.insert(name, *chosen);
            }
            id = *known;
            const auto period = m_classifiers.SchoolPeriod(id);
            if (period && (issued < period->from || issued > period->to))
                id = m_classifiers.SchoolIdAtDate(id, issued);
        }

        // The type is numbered twice. The record stores the number from legacyDocTypeIndex, where
        // unknown names all become 0; the key uses the classifier's own index, so two such types
        // stay apart in the duplicate search if the classifier tells them apart.
        const QString typeName = cp1251::decode(l[LegacyTypeName]);
        m_records.append(
            m_file.convertRecord(l, QByteArray::number(legacyDocTypeIndex(typeName)), id));
        m_keys.append(DocKeyIndex::keyOf(QByteArray::number(m_classifiers.DocTypeIndexOf(typeName)),
                                       l[LegacySer], l[LegacyNum]));
        steps.at(i + 1);
    }
    findDuplicates();
    return ImportOutcome::Imported;
}

// The exact key is the second part of each pair, so it decides the order among keys that differ
// only in case. Without it "АБ", "аб", "АБ" could stay in that order, and the repeated "АБ" would
// be missed. Three equal keys give two report lines, one for each neighbouring pair.
void LegacyImport::findDuplicates()
{
    // Letter case is ignored for the order only; equal neighbours must match exactly.
    QList<std::pair<QByteArray, QByteArray>> sorted;
    sorted.reserve(m_keys.size());
    for (const QByteArray& key : std::as_const(m_keys))
        sorted.append({cp1251::toLower(key), key});
    std::sort(sorted.begin(), sorted.end());
    m_keys.clear();
    for (auto& [folded, key] : sorted)
        m_keys.append(std::move(key));
    for (qsizetype k = 1; k < m_keys.size(); ++k)
        if (m_keys.at(k) == m_keys.at(k - 1))
            addDuplicate(duplicateLine(m_keys.at(k)));
}

QByteArray LegacyImport::duplicateLine(const QByteArray& key) const
{
    const QList<QByteArray> parts = key.split(FieldSeparator);
    const auto name = m_classifiers.docTypeName(parseInt(parts.value(0)).value_or(-1));
    const QString type = name ? *name
                              : QStringLiteral("неизвестный тип документа (") +
                                    QString::fromLatin1(parts.value(0)) + u')';
    // Series and number are joined as the raw bytes of the key; only the fixed text and the type
    // name need encoding.
    return cp1251::encode(QString(type + QStringLiteral(", серия: "))) + parts.value(1) +
           cp1251::encode(QStringLiteral(", номер: ")) + parts.value(2);
}

} // namespace veritan
