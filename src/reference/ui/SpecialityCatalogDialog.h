// The catalogue of the institution's specialities and qualifications: built from the classifier
// workbook spec.xls or by hand, stored in spec.xml on OK.
#pragma once

#include "reference/SettingsLocation.h"
#include "reference/SpecWorkbook.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QTreeView;

namespace veritan {

class Operator;
class SpecCatalogModel;

class SpecialityCatalogDialog : public QDialog
{
    Q_OBJECT

public:
    // onStored runs after spec.xml was written (the record editor rereads the catalogue there).
    SpecialityCatalogDialog(SettingsLocation location, Operator& op,
                            std::function<void()> onStored = {}, QWidget* parent = nullptr);
    ~SpecialityCatalogDialog() override;

    // Reads the catalogue file into the list.
    void loadCatalogue();

private:
    void loadCatalog();
    void specialityChosen(int index);
    void currentEntryChanged();
    void specialisationChosen(int index);
    void addSpeciality();
    void removeSpeciality();
    void storeCatalog();
    void cancel();

    int focusedRow() const;
    void focusRow(int row);

    SettingsLocation m_location;
    Operator& m_op;
    std::function<void()> m_onStored;
    QList<SpecSheetRow> m_sheet; // the classifier, while the dialog is open

    SpecCatalogModel* m_model = nullptr;
    QTreeView* m_list = nullptr;
    QComboBox* m_specialities = nullptr;
    QComboBox* m_specializations = nullptr;
};

} // namespace veritan
