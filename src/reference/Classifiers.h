// The three classifiers read at start (education levels, document types, institutions with the
// history of their names) and every lookup on them. Filled once, read-only afterwards.
#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace veritan {

struct ClassifierEntry
{
    int id = 0;
    QString name;
};

// One name of one institution, valid from a date; the records of one SchoolCode are the
// institution's names over time.
struct SchoolNameEntry
{
    int id = 0;
    int schoolCode = 0;
    QDate validFrom;
    QString name;
};

struct DatePeriod
{
    QDate from;
    QDate to;
};

class Classifiers
{
public:
    QList<ClassifierEntry> levels;
    QList<ClassifierEntry> docTypes;
    QList<SchoolNameEntry> schools;

    // Builds the lookup tables; call once after the lists are filled.
    void rebuildIndexes();

    // Name of the level or type at a position; std::nullopt when there is no such position.
    std::optional<QString> levelName(int index) const;
    std::optional<QString> docTypeName(int index) const;
    // What the reports call a type field that is no position of the classifier, by the text
    // stored: "неизвестный тип документа (-1)".
    static QString missingDocTypeName(const QString& stored);
    // Whether the type at index is a duplicate of an earlier document (its name holds "Дубликат").
    bool isDuplicateType(int index) const;

    QString SchoolNameById(int id) const; // "Нет в классификаторе." when no record has the id
    int SchoolIdByName(const QString& name) const;   // -1 when none
    int LevelIndexByName(const QString& name) const; // -1 when none; see unknownLevelMessage
    int DocTypeIndexByName(const QString& name) const;
    int DocTypeIndexOf(const QString& text) const; // 0 to 255
    QString DocTypeNameOf(const QString& text) const;
    // Validity of the record with this id: its ValidFrom to the next name's ValidFrom, or
    // 01.01.2100. std::nullopt when no record has the id.
    std::optional<DatePeriod> SchoolPeriod(int id) const;
    // The years of SchoolPeriod's two dates, looked up without date arithmetic.
    std::optional<std::pair<int, int>> schoolPeriodYears(int id) const;
    // Id of the same institution's name in force before date (strictly), or -1.
    int SchoolIdAtDate(int id, QDate date) const;

    static QString notInClassifierText(); // "Нет в классификаторе."
    static QString unknownLevelMessage(const QString& value);
    static QString unknownDocTypeMessage(const QString& value);

private:
    QHash<int, qsizetype> m_schoolById;   // first record of each id
    QHash<QString, int> m_schoolIdByName; // first record of each name
    QHash<QString, int> m_levelByName;
    QHash<QString, int> m_typeByName;
    // Records of each code by ValidFrom, equal dates in file order: an institution may have any
    // number of names, and each lookup is a binary search among them.
    QHash<int, QList<qsizetype>> m_schoolsByCode;
    QList<DatePeriod> m_periods;              // per record
    QList<std::pair<int, int>> m_periodYears; // per record
    QList<bool> m_duplicateTypes;
};

} // namespace veritan
