#pragma once

#include <QString>
#include <QStringList>

// The rules of the source chooser, apart from its window.

// The order-confirmation code of the option buttons, tested in the window's order: ask for
// all 13, none 10, ask for the unconfirmed 11, import all without asking 12; 0 when none is
// selected.
int ConfirmCodeOf(bool askAll, bool none, bool askNotConfirmed, bool importAll);

// The title label: its design text followed by the caller's caption without "&", cut
// before its first "(" and trimmed there.
QString ChooserTitle(const QString& labelText, const QString& caption);

// Why OK cannot accept a choice, as the operator is told; "" when it can. No group, no
// source selected, or a source that is not an ERP database.
QString ChoiceRefusal(const QString& group, const QString& source);

// The names of the configured groups and of one group's data sources, in the model's order
// (empty when the model or the group is missing).
QStringList ChooserGroups();
QStringList ChooserSources(const QString& group);
