/*
 * Saves the operations log to a file the operator picks, or empties it once the operator has
 * agreed. Both commands read the log from shellUi() and tell the caller by their result how they
 * ended. SaveLog knows its dialog only as a callable, so LogFileDialog can be exchanged for
 * another chooser without touching the saving.
 */
#include "corvane/shell/log_saving.h"

#include <QFileDialog>
#include <QPointer>

#include "corvane/shared/config_queries.h"
#include "corvane/shared/log_files.h"
#include "corvane/shared/translation.h"
#include "corvane/shared/ui.h"

SaveFileChooser LogFileDialog(QWidget* parent) {
    // The chooser can outlive the window: the guarded pointer becomes null when the widget is
    // destroyed, and the dialog then opens without a parent.
    QPointer<QWidget> owner(parent);
    return [owner](const QString& proposedName, const QString& filter) -> std::optional<QString> {
        const QString path = QFileDialog::getSaveFileName(owner, QString(), proposedName, filter);
        // Qt reports a cancelled dialog as a null string.
        if (path.isNull()) {
            return std::nullopt;
        }
        return path;
    };
}

bool SaveLog(const SaveFileChooser& chooseFile) {
    const std::optional<QString> chosen =
        chooseFile(QStringLiteral("CorvaneLog"), QStringLiteral("Text files(*.txt)"));
    // Cancelling counts as success, because false is kept for a file that could not be written.
    if (!chosen.has_value() || chosen->isEmpty()) {
        return true;
    }
    QString error;
    int number = 0;
    if (!WriteOwnerOnlyFile(*chosen, TextForPeople(shellUi().logText()), false, &error, &number)) {
        ShowMessage(
            TranslateString(QStringLiteral("frmmain"), QStringLiteral("vars"),
                            QStringLiteral("strresp2"), QStringLiteral("Operazione fallita!")) +
                QStringLiteral("\r\n") + *chosen + QStringLiteral(": ") + error +
                QStringLiteral(" (") + QString::number(number) + QStringLiteral(")"),
            16);
        return false;
    }
    ShowMessage(TranslateString(QStringLiteral("frmmain"), QStringLiteral("vars"),
                                QStringLiteral("strresp"), QStringLiteral("Operazione riuscita!")),
                64, AppTitle());
    return true;
}

bool ClearLog() {
    if (shellUi().logText().isEmpty()) {
        return false;
    }
    const QString question = TranslateString(
        QStringLiteral("frmmain"), QStringLiteral("vars"), QStringLiteral("stesto3"),
        QStringLiteral("Procedere con l'eliminazione del log delle operazioni di "
                       "sincronizzazione?"));
    if (!AskYesNo(question, kQuestionNoByDefault)) {
        return false;
    }
    shellUi().setLogText(QString());
    return true;
}
