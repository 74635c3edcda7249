// The dialog of "Импорт из таблицы...": which column fills which field of the record (guessed
// from the heading row, or the mapping kept from the last table), a value for every row where
// the table lacks a field, the first rows as they will be stored and every rejected row with
// its column and reason. "Добавить" confirms; nothing is added before.
#pragma once

#include "table/ColumnMapping.h"
#include "table/TableImport.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace veritan {

class Classifiers;
class Operator;
class SettingsLocation;
class TextTableModel;
struct RegisterState;

class TableImportDialog : public QDialog
{
    Q_OBJECT

public:
    TableImportDialog(const Table& table, RegisterState& state, const Classifiers& classifiers,
                      const SettingsLocation& location, Operator& op, QWidget* parent = nullptr);
    ~TableImportDialog() override;

    const TableImportPlan& plan() const { return m_plan; }
    ColumnMapping mapping() const;
    const TableHeading& heading() const { return m_heading; }

    // The file that keeps the mapping for the next table: "VUZTableMap.txt" in the settings.
    static QString keptMappingName() { return QStringLiteral("TableMap.txt"); }

private:
    void buildControls();
    void showMapping(const ColumnMapping& mapping);
    void replan();
    void saveMappingAs();
    void saveRejected();
    void confirm();
    QString storedText(const QByteArray& line, int field) const;

    const Table& m_table;
    RegisterState& m_state;
    const Classifiers& m_classifiers;
    const SettingsLocation& m_location;
    Operator& m_op;
    TableHeading m_heading;
    TableImportPlan m_plan;
    bool m_showing = false; // the controls are being filled: no replanning yet

    std::array<QComboBox*, FieldCount> m_columns{};
    std::array<QComboBox*, FieldCount> m_constants{};
    QLabel* m_source = nullptr;
    QLabel* m_summary = nullptr;
    QTableView* m_preview = nullptr;
    QTableView* m_rejected = nullptr;
    TextTableModel* m_previewModel = nullptr;
    TextTableModel* m_rejectedModel = nullptr;
    QCheckBox* m_keep = nullptr;
    QPushButton* m_saveRejected = nullptr;
    QPushButton* m_add = nullptr;
};

} // namespace veritan
