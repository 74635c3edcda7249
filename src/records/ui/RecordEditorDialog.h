// The record editor: the one modal dialog in which the operator types or corrects the fields
// of a document record. It filters keystrokes field by field, fills its lists from the
// classifiers and the speciality catalogue, and closes with OK only when the fields pass.
// One instance lives for the whole run; its controls keep their values between showings.
#pragma once

#include "records/EditKey.h"
#include "records/RecordEditor.h"

#include <QDialog>
#include <QHash>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace veritan {

class Classifiers;
class DateBox;
class Operator;
class SettingsLocation;
struct RegisterState;

class RecordEditorDialog final : public QDialog, public RecordEditor
{
    Q_OBJECT

public:
    // The classifiers must be loaded: creating the dialog runs reloadChoices.
    RecordEditorDialog(const Classifiers& classifiers, RegisterState& state,
                       const SettingsLocation& location, Operator& op, QWidget* parent = nullptr);

    // Reloads the type and level lists, the default years and date of issue, the speciality
    // lists and the institution name; the other fields keep their texts.
    void reloadChoices();
    // Fills the speciality lists from the catalogue: 0 all of them, 1 those of the speciality
    // shown, 2 those of the speciality and specialization shown.
    void fillSpecialityLists(int mode);

    void setFields(const EditorFields& fields);
    EditorFields currentFields() const override;
    void setEditKey(const EditKey& key) { m_editKey = key; }
    const EditKey& editKey() const { return m_editKey; }
    bool show(EditorFields& fields, const EditKey& key) override;
    using QDialog::show;

public Q_SLOTS:
    void confirmRecord();
    void cancelEditing();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void specialityPicked();
    void specialisationPicked();

    void buildControls();
    QLabel* addCaption(const QString& text, int left, int top);
    QComboBox* addComboBox(const char* name, bool editable, const QRect& geometry);
    QLineEdit* addEdit(const char* name, const QRect& geometry);
    void watch(QWidget* control);
    // Whether the typed text may go into control; Enter is handled before.
    bool acceptsTyped(QWidget* control, const QString& typed) const;

    const Classifiers& m_classifiers;
    RegisterState& m_state;
    const SettingsLocation& m_location;
    Operator& m_op;
    EditKey m_editKey;
    int m_school = 1;

    QLabel* m_schoolName = nullptr;
    QComboBox* m_docType = nullptr;
    QComboBox* m_level = nullptr;
    QLineEdit* m_regNum = nullptr;
    QLineEdit* m_surname = nullptr;
    QLineEdit* m_firstName = nullptr;
    QLineEdit* m_patronymic = nullptr;
    QComboBox* m_speciality = nullptr;
    QComboBox* m_specialisation = nullptr;
    QComboBox* m_qualification = nullptr;
    QLineEdit* m_personalNumber = nullptr;
    QLineEdit* m_series = nullptr;
    QLineEdit* m_number = nullptr;
    DateBox* m_issueDate = nullptr;
    QComboBox* m_entryYear = nullptr;
    QComboBox* m_completionYear = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* m_confirmButton = nullptr;

    QHash<QObject*, QWidget*> m_controlOf;  // a watched widget or inner edit -> its control
    QHash<QWidget*, QWidget*> m_enterChain; // where Enter moves the focus from a control
};

} // namespace veritan
