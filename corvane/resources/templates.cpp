#include "corvane/resources/templates.h"

#include <QFile>

// The resource object of a static library is only linked in when something refers to it.
static void initTemplateResources() {
    Q_INIT_RESOURCE(corvane_templates);
}

namespace resources {

QString templateFileName(Template which) {
    switch (which) {
        case Template::Locale:
            return QStringLiteral("Locale.mdb");
        case Template::Velmor:
            return QStringLiteral("Velmor.mdb");
        case Template::SyncDB:
            return QStringLiteral("SyncDB.mdb");
    }
    return {};
}

QByteArray templateBytes(Template which) {
    static const bool initialised = (initTemplateResources(), true);
    Q_UNUSED(initialised);
    QFile file(QStringLiteral(":/templates/") + templateFileName(which));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

}  // namespace resources
