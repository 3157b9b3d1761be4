#pragma once

class QTreeWidgetItem;

// The delete commands of the configuration tree's selected node: each checks the node's
// kind (its picture), asks the operator, lets the configuration model delete the object
// with everything that hangs on it in one transaction, and reports a failure. True when
// the object is gone: the caller then rebuilds tree and menus. A node of another kind gets
// the command's "select first" message and nothing is deleted.

// A sync node (pictures 5 database, 6 e-commerce, 7 ZK). The web table stays. A sync other
// syncs are built on (its alias is its own name) is refused until they are gone.
bool DeleteSelectedSync(const QTreeWidgetItem* node);
// A data source node (picture 4), with all its syncs. The web tables stay.
bool DeleteSelectedFonte(const QTreeWidgetItem* node);
// A group node (pictures 2 and 3), with all its data sources and their syncs. The web
// tables stay.
bool DeleteSelectedGruppo(const QTreeWidgetItem* node);

// Forgets the stored web address after the operator's Yes (No is the default): the next
// start asks for it again. The address in use, the account and the password stay. Throws
// CorvaneError when the configuration database refuses.
void DeleteRemoteConnection();
