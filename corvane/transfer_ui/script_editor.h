#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

#include "corvane/transfer_ui/default_values.h"
#include "corvane/transfer_ui/script_blocks.h"
#include "corvane/transfer_ui/script_editor_host.h"
#include "corvane/transfer_ui/script_pane_layout.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
class ScriptHighlighter;

// The transformation editor of one field mapping of a transfer profile (frmScript). Three
// panes: a script written by the operator for each field and direction, a ready-made general
// script, or default values of fields. It reads and stores everything through the profile
// wizard that opens it (the host) and the normal-sync database.
class ScriptEditorWindow : public QDialog {
  public:
    ScriptEditorWindow(ScriptEditorHost& host, QWidget* parent = nullptr);
    ~ScriptEditorWindow() override;

    // The pane the stored transformation of the host's current relation calls for, with the
    // general scripts it uses preselected.
    void ChooseStoredPane();
    // Shows the mapping's field and table and builds the tree of scripts.
    void SetData();

    // What the tree does when the operator clicks `node`.
    void NodeClick(QTreeWidgetItem* node);

    // The editor's text has changed since it was last loaded or stored.
    bool scriptChanged() const;

    // Who names the text file a script is saved to or loaded from (true: saving); empty when
    // the operator cancels. The file dialog unless replaced.
    using TextFileChooser = std::function<QString(bool save)>;
    void setTextFileChooser(TextFileChooser chooser) { textFileChooser_ = std::move(chooser); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

  private:
    // Building the window (script_editor.cpp, script_editor_panes.cpp).
    void buildOptions();
    void buildUserScriptPane();
    void buildGeneralPane();
    void buildDefaultPane();
    void TranslateCaptions();
    void showPane(QFrame* pane);

    // The script pane (script_editor.cpp).
    void FillTree();
    void FillFunctions();
    void setEditorText(const QString& text);
    QString editorText() const;
    bool isForward(const QTreeWidgetItem* node) const;
    bool SaveCurrentScript(bool& ruleFailed);
    bool SaveScript();
    void cmdSaveScriptClick();
    void cmdCheckClick();
    ScriptSelection boxSelection() const;
    void showSelection(const ScriptSelection& box);
    void indent();
    void outdent();
    QString chooseTextFile(bool save);
    TextFileChooser textFileChooser_;
    void saveToFile();
    void loadFromFile();
    void insertText(const QString& text);
    void closeAsking();

    // The general-script pane (script_editor_general.cpp).
    bool FillGeneralFrame();
    void showSourceFieldType();
    bool SaveGeneral();

    // The default-value pane (script_editor_defaults.cpp).
    DefaultValueSide defaultSide(bool destination) const;
    void FillTheListsWithDefaValues();
    void optDefaultvalueClick();
    void showDefaultOf(bool destination);
    bool saveDefault(bool destination);
    void deleteDefault(bool destination);

    // The bars of the script pane (script_editor_layout.cpp).
    void applyPaneGeometry();
    void widenTreeToItems();
    bool layoutEvent(QObject* watched, QEvent* event);
    void barMoved(QFrame* bar, int x, Qt::MouseButtons buttons);
    void barReleased(QFrame* bar);
    void setSizingPointer(bool sizing);

    ScriptEditorHost& host_;

    QLabel* lblExpl_ = nullptr;
    QRadioButton* optUserScript_ = nullptr;
    QRadioButton* optUseExistingScripts_ = nullptr;
    QRadioButton* optDefaultvalue_ = nullptr;

    // Script pane.
    QFrame* fmUserScript_ = nullptr;
    QLabel* lblExisting_ = nullptr;
    QTreeWidget* tvwScripts_ = nullptr;
    QFrame* fmleft_ = nullptr;
    QFrame* fmTools_ = nullptr;
    QPushButton* cmdSSave_ = nullptr;
    QPushButton* cmdRLoad_ = nullptr;
    QPushButton* cmdIndent_ = nullptr;
    QPushButton* cmdOutdent_ = nullptr;
    QPushButton* cmdQuery_ = nullptr;
    QPlainTextEdit* rtbScript_ = nullptr;
    QPushButton* cmdCheck_ = nullptr;
    QFrame* fmRight_ = nullptr;
    QLabel* label11_ = nullptr;
    QListWidget* lvwFunctions_ = nullptr;
    QLabel* label12_ = nullptr;
    QListWidget* lvwDestTransf_ = nullptr;
    QLabel* label13_ = nullptr;
    QListWidget* lvwSourceTransf_ = nullptr;
    QPushButton* cmdAnnullas_ = nullptr;
    QPushButton* cmdSaveScript_ = nullptr;
    ScriptHighlighter* highlighter_ = nullptr;  // owned by the script box's document

    // General-script pane.
    QFrame* fmGeneralScript_ = nullptr;
    QLabel* label14_ = nullptr;
    QLabel* label15_ = nullptr;
    QLabel* lblDes_ = nullptr;
    QLabel* lblDestTable_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* lblDestField_ = nullptr;
    QLabel* label6_ = nullptr;
    QLabel* lblDType_ = nullptr;
    QLabel* label3_ = nullptr;
    QComboBox* cboSourceTable_ = nullptr;
    QLabel* label4_ = nullptr;
    QComboBox* cboSourceField_ = nullptr;
    QLabel* lblSourceType_ = nullptr;
    QLabel* lblSType_ = nullptr;
    QLabel* label2_ = nullptr;
    QComboBox* cboGenScripts_ = nullptr;
    QLabel* lblDestToSource_ = nullptr;
    QComboBox* cboGenScriptsToSource_ = nullptr;
    QPushButton* cmdSave_ = nullptr;
    QPushButton* cmdAnnulla_ = nullptr;

    // Default-value pane.
    QFrame* fmDefaultValue_ = nullptr;
    QFrame* fmDest_ = nullptr;
    QTreeWidget* lvwDest_ = nullptr;
    QLabel* label9_ = nullptr;
    QLineEdit* txtDDef_ = nullptr;
    QPushButton* cmdSaveDest_ = nullptr;
    QPushButton* cmdDelDest_ = nullptr;
    QFrame* fmSource_ = nullptr;
    QTreeWidget* lvwSource_ = nullptr;
    QLabel* label10_ = nullptr;
    QLineEdit* txtSDef_ = nullptr;
    QPushButton* cmdSaveSource_ = nullptr;
    QPushButton* cmdDelSource_ = nullptr;
    QPushButton* cmdSaveDefault_ = nullptr;
    bool defaultPaneShown_ = false;

    // The tree's state: the node shown, and the editor text as last loaded or stored (empty
    // while no script is shown).
    QTreeWidgetItem* nodCurrent_ = nullptr;
    QString shownText_;
    bool switching_ = false;
    bool dropOnClose_ = false;

    ScriptPaneGeometry geometry_;
    bool sizingPointer_ = false;
};

// Installs the editor as the one the profile wizard opens.
void InstallScriptEditor();
