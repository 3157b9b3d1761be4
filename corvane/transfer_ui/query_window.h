#pragma once

#include <QDialog>
#include <memory>

#include "corvane/model/stored_connection.h"
#include "platform/ado/connection.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTextEdit;
class SqlHighlighter;

// The query window: SQL typed by the operator run on one of the stored data sources. A query
// fills the grid; a statement that changes rows is kept only after the operator has seen how
// many rows it affects. Each opening is a new window.
class QueryWindow : public QDialog {
  public:
    explicit QueryWindow(QWidget* parent = nullptr);
    ~QueryWindow() override;

    // Take effect at the first showing: the data source to select and the text to show.
    void setInitFonte(const QString& data) { requestedSource_ = data; }
    void setInitQuery(const QString& data) { requestedText_ = data; }

    // Runs the text of the SQL box (the execute button, F5 or F9).
    void execute();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void fillComboWithConn();
    void selectSource(const QString& name);
    bool acceptModifications(const QString& sql);

    QLabel* label1_ = nullptr;
    QComboBox* conns_ = nullptr;
    QPushButton* newSource_ = nullptr;
    QPushButton* execute_ = nullptr;
    QTextEdit* sql_ = nullptr;
    QTableWidget* grid_ = nullptr;
    SqlHighlighter* highlighter_ = nullptr;  // owned by the SQL box's document

    QString requestedSource_;
    QString requestedText_;
    bool activated_ = false;
    QString sourceInUse_;
    clsConnections stored_;
    std::unique_ptr<platform::ado::Connection> connection_;
};

// Opens a new query window without being modal (the main window's command).
void OpenQueryWindow(QWidget* parent);

// Gives the main window its query command.
void InstallQueryCommands();
