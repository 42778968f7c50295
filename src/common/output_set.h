#pragma once
// The outputs of one run that belong together (a black file and a colour file, a folder of
// split files) are replaced as a set: the new members are written into a staging folder beside
// the old ones, and only once every one is complete do they take the old set's place; members
// of the old set that the new run did not write are removed with it. A run that fails part-way
// leaves the old set as it was and nothing of its own behind.
#include <string>
#include <vector>

#include "common/common.h"
#include "pdf/io/atomic_file.h"

namespace common {

class OutputSet {
 public:
  struct Member {
    std::string name;     // in the set's folder
    bool folder = false;  // a folder of files rather than one file
  };

  // `folder` holds the set ("" is the current folder); `members` are every name the set may
  // hold.
  OutputSet(Path folder, std::vector<Member> members);
  // Without a commit the staging folder and what was written into it go; the old set stays.
  ~OutputSet();
  OutputSet(const OutputSet&) = delete;
  OutputSet& operator=(const OutputSet&) = delete;

  // Makes the staging folder (".<first member>.plivane-XXXXXX" beside the set, shortened as
  // temporary files' names are: atomic_file::temporary_pattern), first removing what killed
  // writes left in the set's folder (atomic_file::clear_unfinished); hidden entries without the
  // mark stay. False with `why` in plain words, also when a member's name is too long for the
  // folder or taken by something of the other kind (a folder where a file goes, or the
  // reverse), which is never deleted.
  bool begin(std::string& why);
  // Where the new member `name` is written until the commit.
  Path staged(const std::string& name) const;
  // Puts the staged members in place of the old set and removes the old members. False with
  // `why` when the old set could not be moved aside or the new one in: everything is then put
  // back as it was. True once the new set is in place; `why` then tells an old member that
  // could not be removed completely ("" when there is none). Killed part-way, it leaves the
  // old set whole, or the new one, once the next clearing in the folder is done.
  bool commit(std::string& why);

 private:
  Path folder_;
  std::vector<Member> members_;
  Path staging_;
  atomic_file::Lock lock_;  // the staging folder, locked while this run uses it
};

}  // namespace common
