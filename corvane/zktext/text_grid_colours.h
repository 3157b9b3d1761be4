#pragma once

#include <QString>
#include <QStringList>

// The colour of a web column's name in the layout grids: red for a column the file must
// hold, blue for a link column between companies and their contact persons.
enum class GridColour { Black, Red, Blue };

struct GridColourRules {
    bool contactsByName = false;   // the sync is named after the contacts table
    bool contactsByAlias = false;  // its web table is the contacts table
    bool seriesNoLinks = false;    // the chosen series links through c_id alone
    QString tipoSerie;             // "C" companies, "P" contact persons
    QString linkFieldsParent;
    QStringList required;
    bool keyColumnVisible = false;
};

GridColour ColourOfGridRow(const GridColourRules& rules, const QString& name, bool keyFlag);
