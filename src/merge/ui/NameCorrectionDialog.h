// The name-correction dialog: an institution name of an older file that the classifier lacks,
// and a list of the names in force from which the operator picks the correct one.
#pragma once

#include <QDate>
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace veritan {

class Classifiers;

class NameCorrectionDialog : public QDialog
{
    Q_OBJECT

public:
    // The dialog's results: "Заменить" and "Прервать".
    enum ModalResult { Yes = 6, Abort = 3 };

    explicit NameCorrectionDialog(const Classifiers& classifiers, QWidget* parent = nullptr);

    // Lists the names in force on date (every name for an invalid date); nothing is selected
    // afterwards.
    void fillSchoolList(QDate date);
    void setOldSchoolName(const QString& name);
    void setIssueDateText(const QString& text);

    int chosenSchoolId() const { return m_chosenSchoolId; }
    QDate SchoolFilterDate() const { return m_schoolFilterDate; }

private:
    void applyFilter();
    void replaceName();
    void abortMerge();
    // Fills the list with the names in force on SchoolFilterDate (any name while it is not
    // set) that contain filter.
    void fillList(const QString& filter);

    const Classifiers& m_classifiers;
    int m_chosenSchoolId = -1;
    QDate m_schoolFilterDate;

    QLabel* m_oldSchoolNameLabel;
    QLabel* m_yearLabel;
    QComboBox* m_schoolCB;
    QLineEdit* m_filterEdit;
};

} // namespace veritan
