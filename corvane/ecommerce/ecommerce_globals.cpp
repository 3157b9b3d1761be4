#include "corvane/ecommerce/ecommerce_globals.h"

QString gstrSelectedSource;
QString gstrSelectedGroup;
int gintOrderConfirmMode = 0;
bool gblnTxtSyncCancelled = false;

bool IsOrdersModule(const QString& module) {
    return module.trimmed().compare(QStringLiteral("orders"), Qt::CaseInsensitive) == 0;
}
