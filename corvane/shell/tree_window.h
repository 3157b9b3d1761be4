#pragma once

#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;

// The configuration tree (form frmFontiDati), docked in the main window: the root, the
// groups, and under each group, loaded when it is expanded, its data sources, under each
// of them its syncs. Each node keeps its tag (Qt::UserRole) and picture number
// (kTreeNodePictureRole).
class FontiDatiWindow : public QWidget {
  public:
    explicit FontiDatiWindow(QWidget* parent = nullptr);

    // Rebuilds the top of the tree from the configuration database: the root (expanded)
    // and one collapsed node per group, each with an empty placeholder child. Throws
    // CorvaneError when the database does not answer; what was built before stays.
    void rebuildTop();

    // The root's caption in the current language ("Dati sync").
    static QString rootCaption();
    // The caption of the pop-up's item that deletes the selected sync.
    static QString deleteSyncCaption();
    // The window's caption in the current language ("Gestione sync").
    static QString caption();

    QTreeWidget* tree() const { return eleFontiDati_; }

  private:
    // Loads the children of a group or data source anew; other nodes are left alone.
    void expand(QTreeWidgetItem* node);

    QTreeWidget* eleFontiDati_;
};
