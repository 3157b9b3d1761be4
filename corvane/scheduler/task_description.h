#pragma once

#include <QString>

struct ScheduleTask;

// One line that tells the operator which task it is: the item it runs and when, in the
// current language ("giacenze: ogni giorno alle 2.30"). The questions before a deletion
// name the tasks that go with it this way.
QString TaskDescription(const ScheduleTask& task);
