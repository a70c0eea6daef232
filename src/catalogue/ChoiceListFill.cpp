/*
 * Fills combo boxes from the data module's shared ADOQuery: each public fill picks a select of one
 * dictionary's names, or of the factories' surnames, and fill() runs it, reads every row's name
 * column into the list and closes the query. FillPlaceCombo maps a kind word onto one of the three
 * place fills and ignores any other word.
 */
#include "ChoiceListFill.h"

#include "DataModule.h"

#include <QComboBox>

const QString ChoiceListFill::kAll = QStringLiteral("Все");

void ChoiceListFill::FillStranaCombo(QComboBox* list, bool withAll)
{
    fill(list, QStringLiteral("select idStrana,tStrana from sprStrana order by tStrana asc"), QStringLiteral("tStrana"),
         withAll);
}

void ChoiceListFill::FillGuberniaCombo(QComboBox* list, bool withAll)
{
    fill(list, QStringLiteral("select idGubernia,tGubernia from sprGubernia order by tGubernia asc"),
         QStringLiteral("tGubernia"), withAll);
}

void ChoiceListFill::FillGorodCombo(QComboBox* list, bool withAll)
{
    fill(list, QStringLiteral("select idGorod,tGorod from sprGorod order by tGorod asc"), QStringLiteral("tGorod"),
         withAll);
}

void ChoiceListFill::FillOwnerCombo(QComboBox* cbFilterOwner)
{
    // The owner filter always starts with "Все"; its select reads only the surnames, with no id
    // column.
    fill(cbFilterOwner, QStringLiteral("select tLName from Zavod order by tLName asc"), QStringLiteral("tLName"), true);
}

void ChoiceListFill::FillPlaceCombo(const QString& kind, QComboBox* list, bool withAll)
{
    if (kind == QLatin1String("Strana"))
        FillStranaCombo(list, withAll);
    else if (kind == QLatin1String("Gubernia"))
        FillGuberniaCombo(list, withAll);
    else if (kind == QLatin1String("Gorod"))
        FillGorodCombo(list, withAll);
}

void ChoiceListFill::fill(QComboBox* list, const QString& sql, const QString& nameColumn, bool withAll)
{
    Query& q = m_data.ADOQuery;
    // The query is shared with other code, so it is closed before its SQL is replaced and closed
    // again at the end.
    q.close();
    q.setSql(sql);
    q.open();
    q.first();

    list->clear();
    if (withAll)
        list->addItem(kAll);
    list->setCurrentIndex(0);
    QStringList names;
    // Names are gathered first and added in one addItems call.
    names.reserve(q.recordCount());
    while (!q.eof()) {
        names.push_back(m_data.GetFieldText(q, nameColumn));
        q.next();
    }
    list->addItems(names);
    // Without "Все" the index was set on an empty list: no selection and an
    // empty text, although Qt selects the first entry added to an empty list.
    if (!withAll) {
        list->setCurrentIndex(-1);
        list->setEditText(QString());
    }
    q.close();
}
