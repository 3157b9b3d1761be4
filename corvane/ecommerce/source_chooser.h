#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// How the module run from a database source asks the operator for the group and data
// source of a module (and, for orders, the confirmation mode): the chooser window answers
// through gstrSelectedSource, gstrSelectedGroup and gintOrderConfirmMode.
struct SourceChoiceRequest {
    QString caption;  // the menu command's caption; "" in unattended runs
    QString module;
    QStringList tables;
    bool orders = false;
    // Only the confirmation mode may change: the group and source are shown and locked.
    bool confirmOnly = false;
    QString group;
    QString source;
    int mode = 0;
};

// Shows the chooser modally for `request`; the answer is in the three globals afterwards.
void RunSourceChooser(const SourceChoiceRequest& request);
// Tests answer in place of the window; an empty function restores the window.
void SetSourceChooserForTesting(std::function<void(const SourceChoiceRequest&)> chooser);
