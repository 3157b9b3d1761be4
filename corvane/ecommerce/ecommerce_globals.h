#pragma once

#include <QString>

// The answers of the source chooser, read by the module run from a database source: the
// chosen data source and group (both empty after Cancel) and the order-confirmation code.
extern QString gstrSelectedSource;
extern QString gstrSelectedGroup;
extern int gintOrderConfirmMode;

// Set by the text-file wizard when the operator cancels it, or when its finishing check of
// the module's tables fails; cleared by the text-file run just before it opens the wizard.
extern bool gblnTxtSyncCancelled;

// The order-confirmation codes that the orders syncs carry in WriteBack and that the
// order-import server reads.
inline constexpr int kConfirmNone = 10;
inline constexpr int kConfirmNotConfirmed = 11;
inline constexpr int kImportAllWithoutConfirm = 12;
inline constexpr int kConfirmAll = 13;

// The module key "orders", recognised after trimming and without regard to case wherever
// the module runs decide something for it: a scheduler profile "ORDERS" is the same module.
bool IsOrdersModule(const QString& module);
