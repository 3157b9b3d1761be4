#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace platform::ado {
class Connection;
}

// What the scheduler window offers to plan: the syncs by group and data source, the folder
// syncs and the custom groups.

struct SchedulableSync {
    QString name;
    bool webProduct = false;  // shown with the web-product picture
};
struct SchedulableSource {
    QString name;
    std::vector<SchedulableSync> syncs;
};
struct SchedulableGroup {
    QString name;
    std::vector<SchedulableSource> sources;
};

// Every group with its data sources and the syncs that can run unattended: not those that
// wait for the operator's row selection (write-back 1 and 3), nor e-commerce syncs. Groups
// without sources and sources without such syncs are listed too.
std::vector<SchedulableGroup> SchedulableSyncs(platform::ado::Connection& connection);

// The folder syncs as the list shows them: the reverse of their stored order.
QStringList SchedulableFolders(platform::ado::Connection& connection);

struct CustomGroup {
    QString caption;  // the group's menu text in the current language, else its value
    QString groupNr;  // the value stored in the tasks
};
// The custom groups from the top of the list down (the reverse of the order read); the
// orders group only when its first sync writes back without waiting for the operator.
std::vector<CustomGroup> CustomGroups(platform::ado::Connection& connection);
