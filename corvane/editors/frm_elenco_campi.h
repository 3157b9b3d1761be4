#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include "corvane/editors/sync_query_text.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The field chooser (form frmElencoCampi): the usable columns of one table, each with a check
// box, all ticked at first; it hands back the ticked ones as the column list of a SELECT.
class frmElencoCampi : public QDialog {
  public:
    explicit frmElencoCampi(QWidget* parent = nullptr);

    // Offers the columns of a table; `marks` quote the names that cannot stand bare.
    void setTabella(const QList<SourceColumn>& columns, const QuoteMarks& marks);
    // The column list as last built: by a change of ticks, by the select buttons or by OK.
    // Empty when nothing is ticked or the operator changed nothing and closed the window.
    const QString& ElencoTesto() const { return elencoTesto_; }

    QTreeWidget* eleCampi() const { return eleCampi_; }

  private:
    void rebuild();
    void tickAll(bool ticked);

    QTreeWidget* eleCampi_;
    QPushButton* selectAll_;
    QPushButton* selectNone_;
    QPushButton* cmdOk_;
    QuoteMarks marks_;
    QString elencoTesto_;
    bool filling_ = false;
};
