#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <functional>

#include "corvane/zkeditor/default_values.h"
#include "corvane/zkeditor/zk_column_map.h"

class QLabel;
class QPushButton;
class QTableWidget;

// The default values of a web-product sync's source columns: one row per column with its
// value, each value checked against the column's type as the operator types it. A column
// the web feeds gets a default only once the operator gives up its pair. Saves the whole
// list at once; closing without the button keeps what was stored.
class frmSoloPrelievo : public QDialog {
  public:
    // `localColumns` are the source's columns; `unmap` takes a column's pair away and says
    // whether it had one (the wizard's map).
    frmSoloPrelievo(const QString& syncId, const QList<LocalColumnInfo>& localColumns,
                    std::function<bool(const QString&)> isMapped,
                    std::function<void(const QString&)> unmap, QWidget* parent = nullptr);

    // The operator's value for row `row`; false (old value back) when refused.
    bool setValue(int row, const QString& value);
    // Saves and closes; false (after a message) when the values could not be stored. A list
    // without any value bounds the write-back by nothing: saved only when the operator agrees
    // (No the default, the window then stays open).
    bool save();

    QTableWidget* TDBcampi = nullptr;
    QLabel* lblExpl = nullptr;
    QPushButton* cmdSave = nullptr;

  private:
    QString syncId_;
    QList<LocalColumnInfo> localColumns_;
    std::function<bool(const QString&)> isMapped_;
    std::function<void(const QString&)> unmap_;
    DefaultValues values_;
    bool settingUp_ = false;
};
