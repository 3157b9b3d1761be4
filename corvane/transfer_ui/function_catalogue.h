#pragma once

#include <QList>
#include <QString>

// The elements of the script language the editor offers, each with the text it writes into
// the script: "<<" and ">>" mark what the operator replaces.
struct CatalogueEntry {
    QString name;
    QString text;
};

QList<CatalogueEntry> FunctionCatalogue();

// How a script refers to a field: DestinationField("name") for a field of the destination
// table, SourceField("name") for one of the source table. The name goes in as it stands.
QString FieldReference(const QString& field, bool destination);
