#pragma once

#include <QString>

class clsGeneralData;

// The send object: carries the rows a side's persistent work table marks "A" (new), "U"
// (changed) and "D" (gone) to the other side's table as inserts, updates and deletes by
// key, in one transaction, with one prepared statement of each kind. Rows in "S", "B" and
// "V" stay where they are.
class clsSendData {
  public:
    clsGeneralData* Profile = nullptr;

    // tbl_source's changes into the destination table. False, logged, on failure (nothing
    // of this send is then left in the destination).
    bool SynchronizeToDestination();
    // tbl_destination's changes into the source table (two-way profiles).
    bool SynchronizeToSource();

    // Rows written by the last send, by kind.
    long Inserted = 0;
    long Updated = 0;
    long Deleted = 0;

  private:
    bool send(bool toDestination);
};
