// The rows of the panel of records to correct: one per finding of the last check, with the
// record's number, surname and document, and the reason. Texts are made from the record line
// when the view asks for them.
#pragma once

#include <QAbstractTableModel>

namespace veritan {

class RecordCheck;
struct RegisterState;

class FindingsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { RecordColumn, SurnameColumn, SeriesColumn, NumberColumn, ReasonColumn };
    static constexpr int ColumnCount = ReasonColumn + 1;

    FindingsModel(const RegisterState& state, const RecordCheck& check, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The check ran again (or the register closed, with no findings): every row anew.
    void reset(bool shown);
    // The record of a row, or -1.
    qsizetype recordAt(int row) const;
    // While held, no text reads the register (worker threads may be rewriting its lines).
    void setHeld(bool held);

private:
    const RegisterState& m_state;
    const RecordCheck& m_check;
    bool m_shown = false; // false: the findings are of no register now open
    bool m_held = false;
};

} // namespace veritan
