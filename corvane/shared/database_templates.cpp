/*
 * Writes database files from the templates built into the program. Both public functions go
 * through writeTemplate, which reports a failure through its return value and two output
 * arguments. SaveResourceToFile drops those details, while CheckIfExistVelmorMDB turns them into
 * one message for the screen and the log.
 */
#include "corvane/shared/database_templates.h"

#include <QFileInfo>

#include "corvane/resources/templates.h"
#include "corvane/shared/log.h"
#include "corvane/shared/log_files.h"
#include "corvane/shared/ui.h"
#include "platform/appfolder/appfolder.h"

namespace {

// Writes a template as a new owner-only file. False with the reason in `errorText`.
bool writeTemplate(resources::Template which, const QString& path, QString* errorText,
                   int* errorNumber) {
    const QByteArray bytes = resources::templateBytes(which);
    // Empty bytes count as a missing template, so no empty file is created; the template's number
    // doubles as the error number.
    if (bytes.isEmpty()) {
        *errorText =
            QStringLiteral("The database template %1 is missing.").arg(static_cast<int>(which));
        *errorNumber = static_cast<int>(which);
        return false;
    }
    return WriteOwnerOnlyFile(path, bytes, false, errorText, errorNumber);
}

}  // namespace

bool SaveResourceToFile(const QString& path) {
    QString errorText;
    int errorNumber = 0;
    return writeTemplate(resources::Template::Locale, path, &errorText, &errorNumber);
}

bool CheckIfExistVelmorMDB() {
    const QString folder = platform::appFile(QStringLiteral("AccessData"));
    const QString file = folder + QStringLiteral("/Velmor.mdb");
    QString errorText;
    int errorNumber = 0;
    bool ok = true;
    // The folder comes first, because the file is written inside it. A folder failure keeps
    // errorNumber at 0, so the message ends in "(0)".
    if (!platform::makeOwnerOnlyFolder(folder)) {
        errorText = QStringLiteral("Cannot create the folder %1").arg(folder);
        ok = false;
    } else if (!QFileInfo::exists(file)) {
        ok = writeTemplate(resources::Template::Velmor, file, &errorText, &errorNumber);
    }
    if (ok) {
        return true;
    }
    const QString text = AppTitle() + QStringLiteral(" - ") + errorText + QStringLiteral(" (") +
                         QString::number(errorNumber) + QStringLiteral(")");
    ShowMessage(text, 16, QStringLiteral("Function CheckIfExistVelmorMDB"));
    WriteLog(text);
    return false;
}
