// Whole-file replacement that a crash or a kill cannot leave half done.
//
// The new content goes to a temporary file of mode 0600 in the same folder ("<name>.kavio-XXXXXX"),
// which is written, fsync'ed, closed and renamed over the file; the folder is fsync'ed last, so
// that the rename itself is on the disk. The new file keeps the permissions (and, where the
// system allows, the owner and group) of the file it replaces; a new one stays 0600. A write
// that fails at any step before the rename leaves the old file whole and removes its
// temporary; one whose folder sync fails already shows the new content but is reported as
// failed, since a power cut may still undo it. A write cut short by a kill leaves its
// temporary behind: the next replacement of the same file removes those first. Each file has
// one writer (the program runs once per data root), so a temporary found there is never
// another write's.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace platform {

bool ReplaceFile(const std::filesystem::path& file, std::string_view content);

// Syncs the folder's entries (the renames into it). False when they are not known to be on
// the disk (errno is then set); a file system that has no such sync at all counts as synced.
bool SyncFolder(const std::filesystem::path& folder);

// Removes the temporaries of `file` that writes cut short left in its folder.
void RemoveStaleTemporaries(const std::filesystem::path& file);

// True for the name of a replacement's temporary ("<name>.kavio-XXXXXX"), which device
// searches never list.
bool IsReplacementTemporary(std::string_view fileName);

// Keeps the bytes of a file that could not be read beside it, as "<name>.damaged", or
// "<name>.damaged.1", ".2" ... when that exists; never replaces an earlier copy. The copy
// keeps the file's permissions (and owner where the system allows). False when no copy could
// be written.
bool KeepDamagedCopy(const std::filesystem::path& file, std::string_view content);

// The same for the whole of `file` as it is on storage, copied in pieces whatever its size.
// False when it is not a regular file or no copy could be written.
bool KeepDamagedFile(const std::filesystem::path& file);

}  // namespace platform

namespace platform {

// A file written in pieces that replaces `target` only when committed: the pieces go to a
// temporary beside it ("<name>.kavio-XXXXXX"), sent to the disk as it grows; Commit fsyncs
// it, renames it over the target and fsyncs the folder; Abandon (and the destructor of an
// uncommitted one) removes it. The target is untouched until Commit.
class StreamingReplacement {
 public:
  explicit StreamingReplacement(std::filesystem::path target);
  ~StreamingReplacement();
  StreamingReplacement(const StreamingReplacement&) = delete;
  StreamingReplacement& operator=(const StreamingReplacement&) = delete;

  // False when the temporary could not be created.
  bool Begin();
  // After Begin: the file `kept` (in the target's folder, holding `bytes` bytes) becomes the
  // temporary in place of the empty one, and later writes go on after its end; nothing of it
  // is read. False when it is not such a file; the replacement is then spoilt.
  bool ContinueFrom(const std::filesystem::path& kept, std::uintmax_t bytes);
  // False when the bytes could not all be written; the replacement is then spoilt.
  bool Write(std::string_view bytes);
  // Sends the temporary to the disk and waits for it; false (and spoilt) when that failed.
  bool Sync();
  bool Commit();
  void Abandon();
  const std::filesystem::path& Target() const { return target_; }
  // The temporary's path while one exists.
  const std::filesystem::path& TemporaryPath() const { return temporary_; }

 private:
  bool WriteBack();

  enum class EarlyWriteBack { kUntried, kAvailable, kUnavailable };

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int fd_ = -1;
  bool failed_ = false;
  EarlyWriteBack earlyWriteBack_ = EarlyWriteBack::kUntried;
  // The temporary's length; the stretch sent to the disk and not yet waited for starts at
  // waitFrom_, the part not yet sent at writeBackFrom_.
  std::uintmax_t size_ = 0;
  std::uintmax_t waitFrom_ = 0;
  std::uintmax_t writeBackFrom_ = 0;
};

}  // namespace platform

namespace platform {

// Moves the temporary that a streamed replacement of `file` cut short by a kill or a power
// cut left beside it to `kept`, cut to the bytes its write-back had waited for: all but its
// last three stretches (the stretch waited for lags the written end by less than two, and a
// write of at most one more). False when there is none, nothing of it was waited for, or it
// could not be moved; `kept` is then not made.
bool KeepStreamCutShort(const std::filesystem::path& file, const std::filesystem::path& kept);

}  // namespace platform
