#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Opens the text-file wizard of a module modally: the operator describes the module's text
// files and the wizard builds their syncs. gblnTxtSyncCancelled tells the outcome.
void RunTextSyncWizard(const QString& module, const QString& caption, const QStringList& tables);
// Tests stand in for the operator; an empty function restores the window.
void SetTextSyncWizardForTesting(
    std::function<void(const QString& module, const QString& caption, const QStringList& tables)>
        wizard);
