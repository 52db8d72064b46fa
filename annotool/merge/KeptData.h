// The merged data kept in D/covreports/DataFiles for later merges.
#ifndef GOALCOV_ANNOTOOL_MERGE_KEPTDATA_H
#define GOALCOV_ANNOTOOL_MERGE_KEPTDATA_H

#include "FileReplacement.h"

#include <set>
#include <string>

// Files of the new kept set copied while the merge goes on, into the folder where keepMergedData
// writes that set: the first folder's meta information and report copies, from the same sources
// as their copies in D. keepMergedData adds the rest; a set that is not kept is removed with this.
class KeptCopies
{
public:
    // Makes the folder of the new set; ready() says whether it could.
    KeptCopies();
    ~KeptCopies();
    KeptCopies(const KeptCopies&) = delete;
    KeptCopies& operator=(const KeptCopies&) = delete;

    bool ready() const { return ready_; }
    // Copies source to name in the set's tmp folder; a name keepMergedData does not keep is left.
    void add(const std::string& source, const std::string& name);
    // Waits until the copies' content is on the disk.
    void sync() { batch_.sync(); }

private:
    friend int keepMergedData();

    std::string staging_;
    FileReplacementBatch batch_;
    std::set<std::string> names_; // as in the set's tmp folder
    std::string messages_;
    bool whole_ = true;
    bool ready_ = false;
    std::string madeParent_; // D/covreports when it was made for the set
    bool handedOver_ = false;
};

// Replaces the merged data kept in D/covreports/DataFiles as a whole: the new set is written
// beside it and swapped in. 1, or -1 after the messages when the new set could not be written
// whole (the earlier set then stays).
int keepMergedData();

// Finishes or drops a replacement of the kept data that a stopped merge left, so that
// D/covreports/DataFiles holds one whole set. 0, or -1 after a message.
int recoverKeptData();

#endif
