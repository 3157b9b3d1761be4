/*
 * Gives the variables declared in the header their single definition and storage.
 */
#include "corvane/web/web_globals.h"

QString gstrSyncColumns;
QString gstrRunExchangeFile;
QVector<QStringList> WebDatabaseList;
QString gstrEBusinessXml;
ModelDocument gxmlEBusiness;
QString gstrEBusinessName;
QString gstrDllName;
QString gstrDllClass;
