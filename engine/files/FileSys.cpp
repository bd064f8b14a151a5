// Open files over the disk file system (POSIX descriptors) or a custom
// file system's procedures, and their slots.
#include "engine/files/FileSys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <random>
#include <string>

#include "engine/Handles.h"

namespace kestrel::engine {
namespace {

// One open file. The registry and each running operation share the record, so it outlives its
// removal from the registry until the last of them lets go. fs decides which half is in use: fd
// and diskName when it is null, handle when it is not.
struct OpenFileRec {
  ASFileSys fs = nullptr;   // null: a disk file
  FileSysHandle handle = nullptr;
  int fd = -1;
  std::shared_ptr<const std::string> diskName;  // a disk file's path
  ASInt32 mode = 0;
  // kFileReplace: the target the new file at diskName replaces, and the
  // mode of the target it keeps (0 for a new one).
  std::string replaces;
  mode_t keepMode = 0;
  // Held for each operation on the file, so a close on another thread
  // waits for a read or write in progress. Recursive: a custom file
  // system's procedures are the client's code, which may use the file.
  std::recursive_mutex mutex;
  // Set by Close and Commit once the handle has left the registry, for operations that had already
  // found the record and were waiting for the mutex.
  bool closed = false;  // under the lock
};

HandleRegistry<OpenFileRec, ASFile>& Files() { return Lasting<HandleRegistry<OpenFileRec, ASFile>>(); }

// A live file, locked for one operation; kErrBadParameter for a handle that
// is not (or no longer) live.
class Live {
 public:
  explicit Live(ASFile file) : rec_(Files().Find(file)) {
    if (rec_ == nullptr) cos::Fail(kErrBadParameter);
    lock_ = std::unique_lock<std::recursive_mutex>(rec_->mutex);
    // Finding the record and locking it are two steps, and a close can finish between them;
    // without this second test the operation would use a descriptor that is already closed.
    if (rec_->closed) cos::Fail(kErrBadParameter);
  }
  OpenFileRec& operator*() const { return *rec_; }

 private:
  // Declared before lock_, so it is destroyed after it: the mutex is unlocked before the record
  // that contains it can be freed.
  std::shared_ptr<OpenFileRec> rec_;
  std::unique_lock<std::recursive_mutex> lock_;
};

void Check(ASErrorCode code) {
  if (code != 0) cos::Fail(code);
}

// A custom record's procedure, which must be there.
template <class P>
P Need(P procedure) {
  if (procedure == nullptr) cos::Fail(kErrBadParameter);
  return procedure;
}

// The client states how large its record is. One shorter than ASFileSysRec may lack the later
// procedures, so this must pass before any of them is read.
void CheckRecord(ASFileSys fs) {
  if (fs->size < sizeof(ASFileSysRec)) cos::Fail(kErrBadParameter);
}

// ---- disk files ----

// Bytes the calling thread's disk writes may still take; negative: any.
thread_local long long writesLeft = -1;

// A new file beside target, for kFileReplace: its descriptor, with the
// target (a link resolved to the file it names) and the mode it keeps.
int OpenBeside(const std::string& target, OpenFileRec& rec) {
  // The name as given stands when the target does not exist yet. For an existing one realpath's
  // answer takes its place below, so that Commit's rename lands on the file a link names and the
  // link itself stays.
  rec.replaces = target;
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) cos::Fail(kErrFileOpen);
    // Renaming would replace a file its owner made read-only.
    if (::access(target.c_str(), W_OK) != 0 || (existing.st_mode & 0222) == 0) cos::Fail(kErrFileReadOnly);
    // Keeps the permission bits with setuid, setgid and sticky, and drops the file type: 0100644
    // becomes 0644.
    rec.keepMode = existing.st_mode & 07777;
    if (char* real = ::realpath(target.c_str(), nullptr)) {
      rec.replaces = real;
      std::free(real);
    }
  }
  // While a replacement for an existing file is being written, only its owner can open it; Commit
  // then sets the kept mode. With a target of 0640 the new file starts as 0600 and ends as 0640. A
  // new target gets 0666 less the umask, like any ordinary new file.
  const mode_t create = rec.keepMode != 0 ? 0600 : 0666;
  std::random_device random;
  int fd = -1;
  std::string temp;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    // Exactly large enough: nine characters of prefix, six hex digits and the terminating null
    // make 16. The mask on the random number holds it to six digits.
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".kestrel-%06x", static_cast<unsigned>(random() & 0xFFFFFF));
    // The same directory as the resolved target, because rename cannot move a file from one file
    // system to another.
    temp = rec.replaces + suffix;
    // O_EXCL makes the open fail when the name is taken, so a file that is already there is
    // neither opened nor emptied; the loop then tries another random suffix.
    fd = ::open(temp.c_str(), ((rec.mode & kFileRead) ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_CLOEXEC, create);
    // Another error would come back with any suffix. Leaving at once also keeps errno for the
    // choice of error code below.
    if (fd < 0 && errno != EEXIST) break;
  }
  // The open creates the file, so ENOENT here speaks of a missing directory, not of a missing
  // file.
  if (fd < 0) cos::Fail(errno == ENOENT || errno == ENOTDIR ? kErrFileNotFound : kErrFileOpen);
  rec.diskName = std::make_shared<const std::string>(temp);
  return fd;
}

ASInt64 DiskSeek(const OpenFileRec& rec, off_t offset, int whence) {
  // An offset of 0 from SEEK_CUR moves nothing and answers the present position, which is how
  // GetPos uses this.
  const off_t at = ::lseek(rec.fd, offset, whence);
  if (at < 0) cos::Fail(kErrFileRead);
  return static_cast<ASInt64>(at);
}

}  // namespace

namespace files {

ASFile Open(ASFileSys fs, ASPathName path, ASInt32 mode) {
  // At least one of reading and writing must be asked for, and a bit outside the four known ones
  // is refused rather than ignored.
  if ((mode & (kFileRead | kFileWrite)) == 0 || (mode & ~(kFileRead | kFileWrite | kFileCreate | kFileReplace)) != 0) {
    cos::Fail(kErrBadParameter);
  }
  // Replacing means writing a whole new file, so both other flags must come with it: kFileWrite
  // with kFileReplace but without kFileCreate fails here.
  if ((mode & kFileReplace) != 0 && (mode & (kFileWrite | kFileCreate)) != (kFileWrite | kFileCreate)) {
    cos::Fail(kErrBadParameter);
  }
  auto rec = std::make_shared<OpenFileRec>();
  rec->fs = fs;
  rec->mode = mode;
  if (fs == nullptr) {
    // The pointer shares ownership of the path name's record, so the client may release the path
    // name while the file is still open.
    const std::shared_ptr<const std::string> name = FindDiskPath(path);
    if (name == nullptr) cos::Fail(kErrBadParameter);
    if (mode & kFileReplace) {
      rec->fd = OpenBeside(*name, *rec);
    } else {
      int flags = O_CLOEXEC;
      if (mode & kFileWrite) {
        // Writing creates a missing file even without kFileCreate; what that flag adds is emptying
        // a file that exists.
        flags |= ((mode & kFileRead) ? O_RDWR : O_WRONLY) | O_CREAT;
        if (mode & kFileCreate) flags |= O_TRUNC;
      } else {
        flags |= O_RDONLY;
      }
      rec->fd = ::open(name->c_str(), flags, 0666);
      if (rec->fd < 0) cos::Fail(kErrFileOpen);
      rec->diskName = name;
    }
  } else {
    CheckRecord(fs);
    // Whatever later operations call without a test of their own is required before the client's
    // open runs, so no handle is obtained that could not be closed again. flush and setEndOfFile
    // may be missing; they are looked at when used.
    Need(fs->close);
    Need(fs->setPosition);
    Need(fs->getPosition);
    Need(fs->getEndOfFile);
    if (mode & kFileRead) Need(fs->read);
    if (mode & kFileWrite) Need(fs->write);
    FileSysHandle handle = nullptr;
    const ASErrorCode code = Need(fs->open)(path, mode, &handle);
    if (code != 0) cos::Fail(code);
    rec->handle = handle;
  }
  // Copied out because rec is moved into Add and may be empty by the time the catch block needs
  // these.
  const int fd = rec->fd;
  const FileSysHandle handle = rec->handle;
  const std::shared_ptr<const std::string> temp = rec->diskName;
  try {
    return Files().Add(std::move(rec));
  } catch (...) {
    // Not registered: give the file back.
    if (fs == nullptr) {
      ::close(fd);
      if (mode & kFileReplace) ::unlink(temp->c_str());
    } else {
      fs->close(handle);
    }
    throw;
  }
}

void Close(ASFile file) {
  // Removal comes first and settles which of two simultaneous closers gets the record; the other
  // gets null and fails. The lock then waits for an operation still running on the file.
  std::shared_ptr<OpenFileRec> rec = Files().Remove(file);
  if (!rec) cos::Fail(kErrBadParameter);
  std::lock_guard<std::recursive_mutex> lock(rec->mutex);
  rec->closed = true;
  if (rec->fs == nullptr) {
    // An uncommitted replacement is dropped: the target stays as it was.
    if (!rec->replaces.empty()) ::unlink(rec->diskName->c_str());
    // close can report an earlier write that failed late, so its result counts. The handle is gone
    // either way.
    if (::close(rec->fd) != 0) cos::Fail(kErrFileWrite);
    return;
  }
  Check(rec->fs->close(rec->handle));
}

void Commit(ASFile file) {
  std::shared_ptr<OpenFileRec> rec = Files().Remove(file);
  if (!rec) cos::Fail(kErrBadParameter);
  std::lock_guard<std::recursive_mutex> lock(rec->mutex);
  rec->closed = true;
  // A custom file system has no replacement step here, so committing its file is the same as
  // closing it.
  if (rec->fs != nullptr) {
    Check(rec->fs->close(rec->handle));
    return;
  }
  if (rec->replaces.empty()) {
    if (::close(rec->fd) != 0) cos::Fail(kErrFileWrite);
    return;
  }
  const std::string& temp = *rec->diskName;
  // The mode and the data are settled before the rename, so the target's name is not given to
  // content still waiting to be written. A keepMode of 0 leaves the mode the file was created
  // with.
  const bool written = (rec->keepMode == 0 || ::fchmod(rec->fd, rec->keepMode) == 0) && ::fsync(rec->fd) == 0;
  const bool closed = ::close(rec->fd) == 0;
  // On a failure the target still has its old content; the new file is dropped and the handle has
  // already ended.
  if (!written || !closed || ::rename(temp.c_str(), rec->replaces.c_str()) != 0) {
    ::unlink(temp.c_str());
    cos::Fail(kErrFileWrite);
  }
}

std::size_t Read(ASFile file, char* buffer, std::size_t count) {
  const Live live(file);
  OpenFileRec& rec = *live;
  if ((rec.mode & kFileRead) == 0) cos::Fail(kErrFileRead);
  std::size_t done = 0;
  // One call may deliver less than was asked without being at the end; only an answer of 0 ends
  // the loop early.
  while (done < count) {
    ASInt64 n;
    if (rec.fs == nullptr) {
      const ssize_t got = ::read(rec.fd, buffer + done, count - done);
      // A signal arrived before any byte was transferred, so the same request is made again.
      if (got < 0 && errno == EINTR) continue;
      n = got < 0 ? -1 : static_cast<ASInt64>(got);
    } else {
      n = rec.fs->read(buffer + done, 1, count - done, rec.handle);
    }
    // A custom procedure may answer a negated error code: -5 raises error 5. A plain -1, which
    // disk failures also use, and values too large for ASErrorCode become kErrFileRead.
    if (n < 0) cos::Fail(n < -1 && n >= -std::numeric_limits<ASErrorCode>::max() ? static_cast<ASErrorCode>(-n) : kErrFileRead);
    if (n == 0) break;
    // A file system answering more than it was asked is broken; what it
    // wrote past the request cannot be undone, but it is not counted.
    done += std::min<std::size_t>(static_cast<std::size_t>(n), count - done);
  }
  return done;
}

void Write(ASFile file, const char* buffer, std::size_t count) {
  const Live live(file);
  OpenFileRec& rec = *live;
  if ((rec.mode & kFileWrite) == 0) cos::Fail(kErrFileWrite);
  std::size_t done = 0;
  while (done < count) {
    ASInt64 n;
    if (rec.fs == nullptr) {
      std::size_t ask = count - done;
      if (writesLeft >= 0) {
        if (writesLeft == 0) cos::Fail(kErrFileWrite);
        // With 10 bytes left, a write of 16 puts 10 on the disk, and the next pass finds 0 left
        // and fails; the first 10 stay written.
        ask = std::min<std::size_t>(ask, static_cast<std::size_t>(writesLeft));
      }
      const ssize_t put = ::write(rec.fd, buffer + done, ask);
      if (put > 0 && writesLeft >= 0) writesLeft -= put;
      if (put < 0 && errno == EINTR) continue;
      n = put < 0 ? -1 : static_cast<ASInt64>(put);
    } else {
      n = rec.fs->write(buffer + done, 1, count - done, rec.handle);
    }
    if (n < 0) cos::Fail(n < -1 && n >= -std::numeric_limits<ASErrorCode>::max() ? static_cast<ASErrorCode>(-n) : kErrFileWrite);
    // A file system that takes nothing would be asked for ever.
    if (n == 0) cos::Fail(kErrFileWrite);
    done += std::min<std::size_t>(static_cast<std::size_t>(n), count - done);
  }
}

void SetPos(ASFile file, ASInt64 position) {
  const Live live(file);
  OpenFileRec& rec = *live;
  if (position < 0) cos::Fail(kErrBadParameter);
  if (rec.fs == nullptr) {
    // A position beyond the end is accepted; on disk the file grows only when something is written
    // there.
    DiskSeek(rec, static_cast<off_t>(position), SEEK_SET);
    return;
  }
  Check(rec.fs->setPosition(rec.handle, position));
}

ASInt64 GetPos(ASFile file) {
  const Live live(file);
  OpenFileRec& rec = *live;
  if (rec.fs == nullptr) return DiskSeek(rec, 0, SEEK_CUR);
  ASInt64 position = 0;
  Check(rec.fs->getPosition(rec.handle, &position));
  return position;
}

void SetEOF(ASFile file, ASInt64 length) {
  const Live live(file);
  OpenFileRec& rec = *live;
  if (length < 0) cos::Fail(kErrBadParameter);
  if ((rec.mode & kFileWrite) == 0) cos::Fail(kErrFileWrite);
  if (rec.fs == nullptr) {
    // Cuts the file or extends it with zero bytes. The file position does not move, so it may lie
    // beyond the new end afterwards.
    if (::ftruncate(rec.fd, static_cast<off_t>(length)) != 0) cos::Fail(kErrFileWrite);
    return;
  }
  Check(Need(rec.fs->setEndOfFile)(rec.handle, length));
}

ASInt64 GetEOF(ASFile file) {
  const Live live(file);
  OpenFileRec& rec = *live;
  if (rec.fs == nullptr) {
    struct stat status {};
    // Asks the descriptor for the size, which leaves the file position alone, unlike seeking to
    // the end.
    if (::fstat(rec.fd, &status) != 0) cos::Fail(kErrFileRead);
    return static_cast<ASInt64>(status.st_size);
  }
  ASInt64 length = 0;
  Check(rec.fs->getEndOfFile(rec.handle, &length));
  return length;
}

void Flush(ASFile file) {
  const Live live(file);
  OpenFileRec& rec = *live;
  if (rec.fs == nullptr) {
    // EINVAL means the descriptor is of a kind that cannot be synchronized, which is not a failed
    // write.
    if ((rec.mode & kFileWrite) && ::fsync(rec.fd) != 0 && errno != EINVAL) cos::Fail(kErrFileWrite);
    return;
  }
  // A custom file system without this procedure has nothing to flush, and the call succeeds.
  if (rec.fs->flush != nullptr) Check(rec.fs->flush(rec.handle));
}

std::optional<DiskFacts> FactsOf(ASFile file) {
  const Live live(file);
  OpenFileRec& rec = *live;
  if (rec.fs != nullptr || rec.diskName == nullptr) return std::nullopt;
  DiskFacts facts;
  const std::string& path = *rec.diskName;
  const std::size_t slash = path.find_last_of('/');
  // For "/a/b.pdf" the last slash is at 2 and the name is "b.pdf"; a path without a slash is the
  // name itself.
  facts.name = slash == std::string::npos ? path : path.substr(slash + 1);
  struct statx status {};
  // The empty path with AT_EMPTY_PATH asks about the open descriptor, not about whatever now has
  // that path. If the call fails, the name is still answered, without times.
  if (::statx(rec.fd, "", AT_EMPTY_PATH, STATX_MTIME | STATX_BTIME, &status) == 0) {
    if (status.stx_mask & STATX_MTIME) facts.modified = static_cast<std::int64_t>(status.stx_mtime.tv_sec);
    // stx_mask tells which fields were really filled in; not every file system records a creation
    // time.
    if (status.stx_mask & STATX_BTIME) facts.created = static_cast<std::int64_t>(status.stx_btime.tv_sec);
  }
  return facts;
}

long LiveFileCount() { return Files().LiveCount(); }

// The allowance belongs to the calling thread and is shared by all disk files it writes; a
// negative number lifts it.
void FailDiskWritesAfter(long long bytes) { writesLeft = bytes; }

}  // namespace files

namespace slots::OrbiSupport {

// Reports by return code instead of raising. A null fs is refused: names for the disk come from
// PathFromText.
ASErrorCode FileSysMakePathName(ASFileSys fs, const void* name, void*, ASPathName* result) {
  if (fs == nullptr || result == nullptr) return kErrBadParameter;
  if (fs->size < sizeof(ASFileSysRec)) return kErrBadParameter;
  if (name == nullptr) return kErrBadPathName;
  // The name is the file system's own path name; its copy procedure says
  // what holding one more means.
  ASPathName path = static_cast<ASPathName>(const_cast<void*>(name));
  *result = fs->copyPathName != nullptr ? fs->copyPathName(path) : path;
  return *result == nullptr ? kErrBadPathName : 0;
}

ASFile FileOpen(ASFileSys fs, ASPathName path, ASInt32 mode) {
  // Guard raises only after the body has been left, so the file's lock is already released by
  // then.
  return files::Guard([&] { return files::Open(fs, path, mode); });
}

void FileClose(ASFile file) {
  files::Guard([&] { files::Close(file); });
}

ASInt32 FileRead(ASFile file, char* buffer, ASInt32 count) {
  return files::Guard([&] {
    // A null buffer is accepted when there is nothing to transfer.
    if (count < 0 || (buffer == nullptr && count > 0)) cos::Fail(kErrBadParameter);
    return static_cast<ASInt32>(files::Read(file, buffer, static_cast<std::size_t>(count)));
  });
}

ASInt32 FileWrite(ASFile file, const char* buffer, ASInt32 count) {
  return files::Guard([&] {
    if (count < 0 || (buffer == nullptr && count > 0)) cos::Fail(kErrBadParameter);
    files::Write(file, buffer, static_cast<std::size_t>(count));
    // Write either takes everything or throws, so there is no partial count to report.
    return count;
  });
}

void FileSetPos(ASFile file, ASInt64 position) {
  files::Guard([&] { files::SetPos(file, position); });
}

ASInt64 FileGetPos(ASFile file) {
  return files::Guard([&] { return files::GetPos(file); });
}

void FileSetEOF(ASFile file, ASInt64 length) {
  files::Guard([&] { files::SetEOF(file, length); });
}

ASInt64 FileGetEOF(ASFile file) {
  return files::Guard([&] { return files::GetEOF(file); });
}

void FileFlush(ASFile file) {
  files::Guard([&] { files::Flush(file); });
}

void FileCommit(ASFile file) {
  files::Guard([&] { files::Commit(file); });
}

ASAtom FileSysGetName(ASFileSys fs) {
  if (fs == nullptr) return Atom("DiskFileSys");
  if (fs->size < sizeof(ASFileSysRec) || fs->getFileSysName == nullptr) Raise(kErrBadParameter);
  return fs->getFileSysName();
}

}  // namespace slots::OrbiSupport

}  // namespace kestrel::engine
