#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Builds a connection string for a new data source: an ODBC data source of the driver
// manager's lists (the user's and the machine's odbc.ini), or a database file.
class frmBuildConnection : public QDialog {
  public:
    explicit frmBuildConnection(QWidget* parent = nullptr);

    // The string for the operator's choice; "" when the choice is incomplete.
    QString connectionString() const;

    QRadioButton* optDsn = nullptr;
    QComboBox* cboDsn = nullptr;
    QRadioButton* optFile = nullptr;
    QLineEdit* txtFile = nullptr;
    QPushButton* cmdSfoglia = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdAnnulla = nullptr;

  private:
    void browse();
    // True, with a message, when the chosen database file is an Access file.
    bool refuseAccessFile();
    void followChoice();
};

// Shows the builder modally; the string built, or "" when the operator cancelled or built
// nothing.
QString PromptForConnectionString(QWidget* parent);
