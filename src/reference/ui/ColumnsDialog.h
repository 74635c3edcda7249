// Which of the sixteen list columns are shown. OK stores the choice in Columns.xml and then
// applies it; the close box applies nothing.
#pragma once

#include "reference/ClassifierFiles.h"
#include "reference/SettingsLocation.h"

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;

namespace veritan {

class Operator;

class ColumnsDialog : public QDialog
{
    Q_OBJECT

public:
    using ApplyVisibility = std::function<void(const ColumnVisibility&)>;

    ColumnsDialog(const ColumnVisibility& current, SettingsLocation location, Operator& op,
                  ApplyVisibility apply, QWidget* parent = nullptr);

    ColumnVisibility checkedColumns() const;

private:
    void checkAll();
    void uncheckAll();
    void storeVisibility();

    SettingsLocation m_location;
    Operator& m_op;
    ApplyVisibility m_apply;
    std::array<QCheckBox*, ListColumnCount> m_boxes{};
};

} // namespace veritan
