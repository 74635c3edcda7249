// The institution attributes dialog: which institution keeps the register and which issuing
// year is current. OK stores both in Attrib.xml and in the register state.
#pragma once

#include "reference/Classifiers.h"
#include "reference/SettingsLocation.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace veritan {

class Operator;
struct RegisterState;

class InstitutionDialog : public QDialog
{
    Q_OBJECT

public:
    // onStored runs after Attrib.xml was written and the state updated (the record editor
    // reloads its defaults there).
    InstitutionDialog(const Classifiers& classifiers, RegisterState& state,
                      SettingsLocation location, Operator& op, std::function<void()> onStored = {},
                      QWidget* parent = nullptr);

    // Fills SchoolName_CB with the names in force during the year of Year_CB.
    void listSchools();

private:
    void showCurrentChoice();
    void yearChanged(const QString& text);
    void applyFilter();
    void schoolNameChanged();
    void storeChoice();
    void cancel();

    void fillSchoolList(QStringList names);

    const Classifiers& m_classifiers;
    RegisterState& m_state;
    SettingsLocation m_location;
    Operator& m_op;
    std::function<void()> m_onStored;

    QComboBox* m_year = nullptr;
    QLineEdit* m_filter = nullptr;
    QComboBox* m_schools = nullptr;
    QLabel* m_period = nullptr;
};

} // namespace veritan
