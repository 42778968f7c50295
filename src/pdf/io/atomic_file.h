#pragma once
// Replacing a file in one step: the new content goes to a temporary file made in the target's
// folder, takes the old file's permissions, and is renamed over the target. On any failure the
// temporary file is removed and an old target stays as it was. Used by the PDF engine for its
// outputs and by the program for its own files.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace atomic_file {

// Writes the content to the open descriptor `fd` (which it must not close). Returns false with
// `why` set to the reason in plain words, or throws.
using Fill = std::function<bool(int fd, std::string& why)>;

// True when `target` now holds what `fill` wrote. Otherwise false with `why` in plain words
// ("the disk is full", "no permission to write in that folder", ...). What writes in the
// target's folder that never finished (the program was killed) left is removed first
// (clear_unfinished). A target whose name is over kNameMax bytes is refused ("the name is too
// long").
bool replace(const std::string& target, const Fill& fill, std::string& why);

// The reason for a failed file operation with this errno value, in plain words.
std::string reason(int error_number);

// The reason a file could not be read, in plain words: for this errno value, or kShrank.
constexpr int kShrank = -1;  // the file became shorter while it was read
std::string read_reason(int error_number);

// The longest file name a folder takes, in bytes.
constexpr std::size_t kNameMax = 255;

// The pattern of the temporary names made for a target named `target_name`: "." + the name +
// ".plivane-XXXXXX" (mkstemp's letters), a mark no operator's own hidden file carries. A name
// too long for that to fit in kNameMax bytes is shortened: its start, cut between characters,
// then "~" and a hash of the whole name, so that names alike in their first 222 bytes still
// have temporary names of their own.
std::string temporary_pattern(std::string_view target_name);

// Whether a file name is that of the temporary file `replace` makes for a target named
// `target_name` (its temporary_pattern with six letters or digits), or, without a target
// name, for any target. Names without the mark are never ours.
bool is_temporary(std::string_view file_name, std::string_view target_name = {});

// What writes of `target_name` in `dir` that never finished (the program was killed) left:
// entries named as its temporary files, of the one kind given (a file `replace` made, or a
// folder a set of outputs was staged in), removed unless a write still going on holds their
// lock. Links and entries of the other kind stay. A folder a swap of a set was killed in
// (record_swap) first has its old entries put back, unless the whole new set is in place or
// a later write took one of the set's names; it stays when one cannot go back.
enum class Leftover { File, Folder };
void clear_leftovers(const std::string& dir, const std::string& target_name, Leftover kind);

// What writes in `dir` that never finished left, of any target and of both kinds: every entry
// with the program's mark that no write still going on holds.
void clear_unfinished(const std::string& dir);

// Makes a new entry of the kind given from `pattern` (ending in XXXXXX, which it replaces, as
// mkstemp does) and locks it: the descriptor returned holds the lock, the mark of a write
// still going on, until it is closed. One a clearing took before its lock is made again. -1
// with errno set when none could be made.
int make_locked(std::string& pattern, Leftover kind);

// What a try at the lock of `fd`, opened from `path`, found.
enum class Locked {
  here,       // `fd` holds its lock
  elsewhere,  // another descriptor holds it: a write, or a watch, still going on
  untested,   // its file system takes no locks: `fd` holds the entry only
  gone,       // `path` no longer names what `fd` is (removed, perhaps made again)
};
// Takes the lock of `fd` without waiting and, unless another holds it, checks that `path`
// still names `fd`, so that the lock marks what that name holds.
Locked lock_held(int fd, const char* path);

// A descriptor, closed (so its lock is dropped) when this goes.
class Lock {
 public:
  explicit Lock(int fd = -1) : fd_(fd) {}
  Lock(Lock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Lock& operator=(Lock&& other) noexcept;
  ~Lock();
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Before a set of outputs in `dir` is swapped: `aside` is a folder make_locked made there
// (`aside_fd` its descriptor), where the old entries of the set's `names` go before the new
// ones, staged in `staging`, come in. Records in it what each name is in `dir` and in
// `staging` now, and makes the folder inside it the old entries are moved into, whose path it
// returns; a clearing that finds the swap killed part-way goes by that record
// (clear_leftovers). Empty with errno set when the record could not be written.
std::string record_swap(int aside_fd, const std::string& aside, const std::string& dir, const std::string& staging,
                        const std::vector<std::string>& names);

}  // namespace atomic_file
