#pragma once

#include <QString>

class QComboBox;
class TMyData;

// Fills choice lists with the names of a dictionary or the factory owners, on
// the data module's ADOQuery. With "Все" first it is selected; without it the
// list ends with no selection and an empty text (the index is set before any
// name is added). Filling raises none of the lists' user-action signals.
class ChoiceListFill {
public:
    explicit ChoiceListFill(TMyData& data) : m_data(data) {}

    void FillStranaCombo(QComboBox* list, bool withAll);
    void FillGuberniaCombo(QComboBox* list, bool withAll);
    void FillGorodCombo(QComboBox* list, bool withAll);
    // cbFilterOwner: "Все", then every factory's surname, repetitions and empty ones included.
    void FillOwnerCombo(QComboBox* cbFilterOwner);

    // The fill of one place dictionary by its kind word ("Strana", "Gubernia", "Gorod").
    void FillPlaceCombo(const QString& kind, QComboBox* list, bool withAll);

    static const QString kAll; // "Все"

private:
    void fill(QComboBox* list, const QString& sql, const QString& nameColumn, bool withAll);

    TMyData& m_data;
};
