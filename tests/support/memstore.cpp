// The in-memory store of memstore.h and its functions, the first slots of
// the test platform's tables.  Each function behaves as its Windows form
// in the room does where the logic can tell (its errors, what it leaves
// behind).
//
//   1. The store
//   2. Open files
//   3. Files by name
//   4. Names, temporary and fresh names
//   5. Disks
//   6. Times
//   7. Memory, the error mode and waiting
#include "support/memstore.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "frame/status_core.h"
#include "util/path_core.h"

namespace qelvm::test {

namespace {

// The played errors are Windows error numbers; passing them through the library's own mapping lets
// a test see the status that the library makes of that number.
VMError mapped(unsigned long error) { return qelvm::statusFromOsError(error); }

// The cast to unsigned char matters: toupper is undefined for a negative value, which a plain char
// above 127 can be.
std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Works on keys, not on names as typed. "C:\WORK\A.TXT" gives "C:\WORK", "C:\A.TXT" gives "C:",
// and "C:", which has no backslash, gives itself, so a root is its own parent.
std::string parentOf(const std::string &key) {
  std::size_t slash = key.rfind('\\');
  return slash == std::string::npos ? key.substr(0, 2) : key.substr(0, slash);
}

// Days from 1 January 1970 (proleptic Gregorian).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
  // The year is taken to begin in March, so that a leap day is its last day and shifts no month. 1
  // January 1970 counts as 1969 here and gives era 4, yoe 369, doy 306 and doe 135080; 584388 +
  // 135080 - 719468 = 0.
  y -= m <= 2;
  // Division truncates towards zero, so a negative year is moved down by 399 first to land in the
  // era below it.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // March becomes month 0 and February month 11. The factor 153 / 5 spreads the 31 and 30 day
  // months, since five months from March hold 153 days.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// A FileTime counts from 1601 while the day arithmetic here counts from 1970; this constant takes
// one to the other in fileTimeOf and calendarOf.
constexpr long long kDaysTo1970 = 134774;  // from 1 January 1601
// A tick is 100 nanoseconds: 86,400 seconds of 10,000,000 ticks each.
constexpr unsigned long long kTicksPerDay = 864000000000ull;
constexpr unsigned long long kTicksPerSecond = 10000000ull;

// Recursive: a star first tries to stand for nothing, then takes one character of the name and
// tries again. The comparison is exact, so both sides must already be in upper case, as findFirst
// passes them. A dot is an ordinary character here.
bool matches(const char *pattern, const char *name) {
  if (*pattern == 0) return *name == 0;
  if (*pattern == '*') return matches(pattern + 1, name) || (*name && matches(pattern, name + 1));
  if (*name == 0) return false;
  if (*pattern == '?' || *pattern == *name) return matches(pattern + 1, name + 1);
  return false;
}

}  // namespace

// The fields are not checked; callers pass a real date from 1601 on. Noon on 1 March 2024 is day
// 19783 + 134774 = 154557, plus 43,200 seconds, which is half a day of ticks.
os::FileTime fileTimeOf(int year, int month, int day, int hour, int minute, int second) {
  const long long days = daysFromCivil(year, month, day) + kDaysTo1970;
  return days * kTicksPerDay + ((hour * 60ull + minute) * 60 + second) * kTicksPerSecond;
}

// ---- 1. The store -----------------------------------------------------------------

MemStore &store() {
  // Made at the first call and kept for the life of the process, so what one test leaves stays
  // until reset() is called.
  static MemStore instance;
  return instance;
}

// The order matters in places: the maps are emptied before the volumes and directories are added
// again, and the clock is set before put(), which stamps the file with it.
void MemStore::reset() {
  files_.clear();
  owned_.clear();
  directories_.clear();
  volumes_.clear();
  fileSystems_.clear();
  handles_.clear();
  blocks_.clear();
  // Handles count from 1, because openFile hands out 0 for a file that did not open.
  nextHandle_ = 1;
  nextIndex_ = 1;
  nextName_ = 1;
  // With n of 0 no fault is played; the call also empties the records of earlier calls and
  // failures.
  failNth("", 0);
  beforeCall = nullptr;
  shortWritesWhenFull = noReplacingMove = false;
  fileIndexes = true;
  largestBlock = 1u << 24;
  writeSizes.clear();
  errorMode = 0;
  pausedMs = 0;
  clock = fileTimeOf(2024, 3, 1, 12);
  localOffset = kHour;  // the catalogue's hour (windows.h)
  addVolume('C', 1ull << 40, 0xC0C0C0C0);
  addVolume('V', 1ull << 40, 0x5E5E5E5E);
  for (const char *dir : {"C:\\WORK", "C:\\TEMP", "C:\\APP", "V:\\WORK"}) addDirectory(dir);
  put("C:\\APP\\HOST.EXE", "MZ");
  resetSlots();
}

// The root is stored as "C:", without a backslash, because that is the form parentOf and keyOf
// give it. Without this entry no file could be created directly in the root.
void MemStore::addVolume(char letter, unsigned long long capacity, VMDWord serial) {
  volumes_[static_cast<char>(std::toupper(letter))] = {capacity, serial};
  directories_.insert(std::string(1, static_cast<char>(std::toupper(letter))) + ":");
}

// The serial and the files already there stay as they are; only later calls that ask for room see
// the new size.
void MemStore::setCapacity(char letter, unsigned long long capacity) {
  volumes_[static_cast<char>(std::toupper(letter))].first = capacity;
}

void MemStore::setFileSystem(char letter, const std::string &name) {
  fileSystems_[static_cast<char>(std::toupper(letter))] = name;
}

// A volume with no name set is not FAT, in line with fileSystemOf, which reports it as NTFS. The
// names are compared exactly, so they must be set in upper case.
bool MemStore::isFat(char letter) const {
  auto it = fileSystems_.find(static_cast<char>(std::toupper(letter)));
  return it != fileSystems_.end() && (it->second == "FAT" || it->second == "FAT32");
}

void MemStore::addDirectory(const std::string &path) { directories_.insert(keyOf(path)); }

// owned_ holds the object while files_ only points to it, so the address stays valid as owned_
// grows. Putting to a name in use gives the name a new object with a new index, and other names of
// the old file keep the old one. Neither the directory nor the volume's room is checked.
StoredFile &MemStore::put(const std::string &path, const std::string &bytes) {
  owned_.push_back(std::make_unique<StoredFile>());
  StoredFile &file = *owned_.back();
  file.bytes.assign(bytes.begin(), bytes.end());
  file.length = bytes.size();
  file.lastWrite = clock;
  file.index = nextIndex_++;
  files_[keyOf(path)] = &file;
  return file;
}

// Both names then point to one StoredFile, so a change through either shows under both. The
// existing file must be there, since find() gives null otherwise and that null would be stored.
void MemStore::link(const std::string &existing, const std::string &path) {
  files_[keyOf(path)] = find(existing);
}

StoredFile *MemStore::find(const std::string &path) {
  auto it = files_.find(keyOf(path));
  return it == files_.end() ? nullptr : it->second;
}

// A missing file gives "(none)", which tells it from an empty one. The stored bytes can be fewer
// than the length, and the rest counts as zeros: 3 bytes with length 5 come out followed by two
// zero bytes.
std::string MemStore::bytesOf(const std::string &path) {
  const StoredFile *file = find(path);
  if (!file) return "(none)";
  std::string out(file->bytes.begin(), file->bytes.end());
  out.resize(file->length, '\0');
  return out;
}

// Gives the files directly in the directory, by the upper-case names of their keys; files further
// down have another parent, and directories are not listed. The extra 1 skips the backslash.
std::vector<std::string> MemStore::listing(const std::string &dir) const {
  const std::string key = keyOf(dir);
  std::vector<std::string> names;
  for (const auto &[name, file] : files_) {
    if (parentOf(name) == key) names.push_back(name.substr(key.size() + 1));
  }
  return names;
}

// The file must exist. Held this way, it makes deleteFile, moveFile and moveReplacing fail with a
// sharing violation. The write goes past the fault plan and the volume's capacity, and the file
// keeps its index.
void MemStore::otherProgramWrites(const std::string &path, const std::string &bytes) {
  StoredFile *file = find(path);
  file->bytes.assign(bytes.begin(), bytes.end());
  file->length = bytes.size();
  file->lastWrite = clock;
  file->heldByOther = true;
}

// The one form under which files and directories are stored and looked up: "a.txt" becomes
// "C:\WORK\A.TXT", "\x\" becomes "C:\X" and "C:\" becomes "C:". Upper case makes names match
// whatever their case. Parts such as ".." are not resolved.
std::string MemStore::keyOf(const std::string &name) const {
  std::string full;
  if (name.size() >= 2 && name[1] == ':') {
    full = name;
  } else if (!name.empty() && name[0] == '\\') {
    full = "C:" + name;
  } else {
    full = "C:\\WORK\\" + name;
  }
  while (full.size() > 2 && full.back() == '\\') full.pop_back();
  return upper(full);
}

// Takes a key, so a name has to go through keyOf first.
bool MemStore::isDirectory(const std::string &key) const { return directories_.count(key) != 0; }

MemStore::Handle *MemStore::handleOf(os::FileHandle file) {
  auto it = handles_.find(file);
  return it == handles_.end() ? nullptr : &it->second;
}

// A handle remembers the key of its file, not the object, so the file is looked up afresh at each
// call and is null once that name is gone.
StoredFile *MemStore::fileOf(os::FileHandle file) {
  Handle *h = handleOf(file);
  if (!h) return nullptr;
  auto it = files_.find(h->key);
  return it == files_.end() ? nullptr : it->second;
}

// The set makes a file with several names count once, as its bytes lie on the disk once. Lengths
// are counted, not the bytes held, so a file grown without being written still takes up room.
unsigned long long MemStore::used(char volume) const {
  std::set<const StoredFile *> counted;
  unsigned long long bytes = 0;
  for (const auto &[name, file] : files_) {
    if (name[0] == volume && counted.insert(file).second) bytes += file->length;
  }
  return bytes;
}

// An empty op counts the calls of all functions together, and an error of 0 leaves each call its
// usual one. Since failAlso_ is emptied here, further failing counts have to be set after this
// call.
void MemStore::failNth(const std::string &op, long n, unsigned long error, bool persistent) {
  failOp_ = op;
  failAt_ = n;
  failCount_ = 0;
  failError_ = error;
  failPersistent_ = persistent;
  failAlso_.clear();
  failedOp.clear();
  callsOf.clear();
}

// Returns 0 when the call may go on, else the Windows error it must fail with. After
// failNth("write", 2) the first write passes, the second fails and the third passes again, unless
// the fault is persistent.
unsigned long MemStore::fault(const char *op, unsigned long usual) {
  // Runs before anything is counted or decided, so a change the callback makes to the store or to
  // the fault plan already holds for this call.
  if (beforeCall) beforeCall(op);
  ++callsOf[op];
  // callsOf has counted the call by now, plan or no plan; failCount_ moves only for calls the plan
  // is about.
  if (failAt_ <= 0 || (!failOp_.empty() && failOp_ != op)) return 0;
  ++failCount_;
  const bool fails = failCount_ == failAt_ || (failPersistent_ && failCount_ > failAt_) ||
                     failAlso_.count(failCount_);
  if (!fails) return 0;
  // Keeps the first function that failed; later failures do not overwrite it.
  if (failedOp.empty()) failedOp = op;
  return failError_ ? failError_ : usual;
}

// ---- The store's functions, each the form of a room's function -------------

namespace stored {

using namespace qelvm::os;

namespace {

MemStore &S() { return store(); }

MemStore::Handle *handleOf(FileHandle file) { return S().handleOf(file); }

StoredFile *fileOf(const MemStore::Handle &h) {
  auto it = S().files_.find(h.key);
  return it == S().files_.end() ? nullptr : it->second;
}

// What every call on an open file does first: the call's played fault,
// then the handle and its file (ERROR_INVALID_HANDLE without either).
VMError reach(const char *call, unsigned long fault, FileHandle file, MemStore::Handle *&h,
              StoredFile *&stored) {
  // A played fault wins over a bad handle. On this path h and stored are left unset, so a caller
  // must return on a failing status before it touches either.
  if (unsigned long e = S().fault(call, fault)) return qelvm::test::mapped(e);
  h = handleOf(file);
  stored = h ? fileOf(*h) : nullptr;
  return stored ? VME_OK : qelvm::test::mapped(qelvm::test::kInvalidHandle);
}

// Grows or cuts a file to length bytes; false when its volume is full.
bool resize(StoredFile &file, char volume, unsigned long long length) {
  if (length > file.length) {
    // used() already holds the file's present length, so that is taken off before the new one is
    // added. With capacity 100 and 80 in use, 30 of them this file's, it can grow to 50 but not to
    // 51.
    const unsigned long long capacity = S().volumes_[volume].first;
    if (S().used(volume) - file.length + length > capacity) return false;
  }
  // Cutting drops the bytes, so a file grown again later shows zeros there and not its old
  // content. Growing stores nothing; reads fill in the zeros.
  if (length < file.bytes.size()) file.bytes.resize(length);
  file.length = length;
  return true;
}

// The file a new name needs: its directory must be there.
VMError createAt(const std::string &key, StoredFile **made) {
  // Callers make sure the key is free, as the entry is simply set. A missing directory is the one
  // way this fails, which copyFile relies on when it names the error.
  if (!S().isDirectory(qelvm::test::parentOf(key)))
    return qelvm::test::mapped(qelvm::test::kPathNotFound);
  S().owned_.push_back(std::make_unique<StoredFile>());
  StoredFile *file = S().owned_.back().get();
  file->lastWrite = S().clock;
  file->index = S().nextIndex_++;
  S().files_[key] = file;
  *made = file;
  return VME_OK;
}

// A copy of `from` made at `to` (which must be free), bytes, attributes and
// time; a volume that fills leaves what fitted.
unsigned long copyFile(const std::string &from, const std::string &to) {
  // Takes keys and returns a Windows error, 0 for success, so that callers can clean up before
  // they map it. After a full disk the partial copy is still there, and the caller removes it.
  StoredFile *source = S().files_.count(from) ? S().files_[from] : nullptr;
  if (!source) return qelvm::test::kNotFound;
  if (S().files_.count(to) || S().isDirectory(to)) return qelvm::test::kFileExists;
  StoredFile *copy;
  if (createAt(to, &copy)) return qelvm::test::kPathNotFound;
  const char volume = to[0];
  // The new copy still has length 0 here, so it takes nothing from the room measured.
  const unsigned long long room = S().volumes_[volume].first - S().used(volume);
  const unsigned long long fits = std::min(room, source->length);
  // The source may hold fewer bytes than its length, so the end of the range is limited by both;
  // the copy's length still counts the zeros.
  copy->bytes.assign(source->bytes.begin(),
                     source->bytes.begin() + std::min<std::size_t>(fits, source->bytes.size()));
  copy->length = fits;
  copy->attributes = source->attributes;
  copy->lastWrite = source->lastWrite;
  return fits < source->length ? qelvm::test::kDiskFull : 0;
}

}  // namespace

// ---- 2. Open files ------------------------------------------------------------------

VMError openFile(const char *name, Access access, Sharing sharing, Disposition disposition,
                 FileHandle *file) {
  using namespace qelvm::test;
  *file = 0;
  // The checks run in a fixed order, fault, directory, then file, and a handle is counted only
  // after all of them pass. A failed open therefore leaves *file at 0 and no trace in the handle
  // counts.
  if (unsigned long e = S().fault("openFile", kAccessDenied)) return mapped(e);
  const std::string key = S().keyOf(name);
  if (S().isDirectory(key)) return mapped(kAccessDenied);  // no backup semantics
  StoredFile *stored = S().files_.count(key) ? S().files_[key] : nullptr;
  if (disposition == Disposition::kCreateAlways) {
    // Tested before the cut below, so a refused open leaves a read-only file's content alone.
    if (stored && (stored->attributes & kAttributeReadOnly)) return mapped(kAccessDenied);
    if (stored) {
      // Cutting to 0 needs no room, so the result can be ignored. The object stays the same, and
      // with it the index, the attributes and any other names.
      resize(*stored, key[0], 0);
      stored->lastWrite = S().clock;
    } else if (VMError status = createAt(key, &stored)) {
      return status;
    }
  } else if (!stored) {
    // Tells a missing file in a present directory from a missing directory, as Windows does with
    // its two errors.
    return mapped(S().isDirectory(parentOf(key)) ? kNotFound : kPathNotFound);
  } else if (access == Access::kReadWrite && (stored->attributes & kAttributeReadOnly)) {
    return mapped(kAccessDenied);
  }
  // This count belongs to the file, not to the name, so an open handle blocks deleting and moving
  // the file under each of its names.
  ++stored->handles;
  *file = S().nextHandle_++;
  S().handles_[*file] = {key, access, 0};
  return VME_OK;
}

// An unknown handle returns before the fault is asked, so it is not counted as a call. A played
// failure comes after the handle is erased; closing again then gives the invalid handle error.
VMError closeFile(FileHandle file) {
  using namespace qelvm::test;
  MemStore::Handle *h = handleOf(file);
  if (!h) return mapped(kInvalidHandle);
  StoredFile *stored = fileOf(*h);
  if (stored) --stored->handles;
  S().handles_.erase(file);
  // The handle is gone either way.
  if (unsigned long e = S().fault("closeFile", kInvalidHandle)) return mapped(e);
  return VME_OK;
}

// Landing beyond the end is allowed and does not grow the file by itself; a later write or setEnd
// does that.
VMError seek(FileHandle file, VMDWord pos, VMDWord *landed) {
  using namespace qelvm::test;
  if (unsigned long e = S().fault("seek", kInvalidParameter)) return mapped(e);
  MemStore::Handle *h = handleOf(file);
  if (!h) return mapped(kInvalidHandle);
  // Positions from 0x80000000 up read as negative, so 2,147,483,647 is the furthest this call
  // reaches.
  if (static_cast<int>(pos) < 0) return mapped(kNegativeSeek);  // a signed distance
  h->pos = pos;
  *landed = pos;
  return VME_OK;
}

// Moves the file pointer as well as reporting the length. The pointer has 64 bits, so it can stand
// beyond what seek can reach.
VMError seekEnd(FileHandle file, unsigned long long *length) {
  using namespace qelvm::test;
  MemStore::Handle *h;
  StoredFile *stored;
  if (VMError status = reach("seekEnd", kInvalidParameter, file, h, stored)) return status;
  *length = h->pos = stored->length;
  return VME_OK;
}

namespace {

// A read (at the file pointer, or at *at: readAt, one call of the room,
// counted and failed as a read; the seek is its first step).
VMError readFrom(FileHandle file, const VMDWord *at, void *dst, VMDWord count, VMDWord *moved) {
  using namespace qelvm::test;
  *moved = 0;
  MemStore::Handle *h;
  StoredFile *stored;
  // Both read and readAt report as "read", so a fault planned for "read" counts the two together.
  if (VMError status = reach("read", kReadFault, file, h, stored)) return status;
  if (at) {
    if (static_cast<int>(*at) < 0) return mapped(kNegativeSeek);  // a signed distance
    // The pointer is not put back afterwards: a read that follows a readAt goes on from where that
    // one stopped.
    h->pos = *at;
  }
  if (h->access == Access::kAttributes) return mapped(kAccessDenied);
  // A read at or beyond the end succeeds with 0 bytes, and testing that first keeps the
  // subtraction from wrapping. With length 10, position 8 and count 5, two bytes are read.
  const unsigned long long n =
      h->pos >= stored->length ? 0 : std::min<unsigned long long>(count, stored->length - h->pos);
  auto *out = static_cast<unsigned char *>(dst);
  for (unsigned long long i = 0; i < n; ++i) {
    const unsigned long long at = h->pos + i;
    // Below the length but beyond the stored bytes lies the part that was grown without a write;
    // it reads as zeros.
    out[i] = at < stored->bytes.size() ? stored->bytes[at] : 0;
  }
  h->pos += n;
  *moved = static_cast<VMDWord>(n);
  return VME_OK;
}

// A write, as readFrom reads.
VMError writeTo(FileHandle file, const VMDWord *at, const void *src, VMDWord count,
                VMDWord *moved) {
  using namespace qelvm::test;
  *moved = 0;
  // Recorded before the fault and the checks, so the list shows the sizes asked for, failed writes
  // included.
  S().writeSizes.push_back(count);
  MemStore::Handle *h;
  StoredFile *stored;
  if (VMError status = reach("write", kWriteFault, file, h, stored)) return status;
  if (at) {
    if (static_cast<int>(*at) < 0) return mapped(kNegativeSeek);
    h->pos = *at;
  }
  if (h->access != Access::kReadWrite) return mapped(kAccessDenied);
  const char volume = h->key[0];
  const unsigned long long end = h->pos + count;
  unsigned long long n = count;
  // Only the part beyond the present end needs room, so overwriting works on a full volume too.
  if (end > stored->length) {
    const unsigned long long room = S().volumes_[volume].first - S().used(volume);
    if (end - stored->length > room) {
      // Windows fails the write; Wine first passes the short write of the
      // file system underneath through as a success.
      if (!S().shortWritesWhenFull || room == 0) return mapped(kDiskFull);
      // What fits is the rest of the file plus the free room. With length 100, position 90, count
      // 30 and room 5, this gives 100 + 5 - 90 = 15 bytes, the last of them filling the volume.
      n = stored->length + room - h->pos;
    }
  }
  // Filling with zeros covers a gap between the stored bytes and the write position, left by a
  // seek beyond the end or a setEnd.
  if (h->pos + n > stored->bytes.size()) stored->bytes.resize(h->pos + n, 0);
  std::memcpy(stored->bytes.data() + h->pos, src, n);
  h->pos += n;
  // The larger of the two, so a write inside the file does not shorten it.
  stored->length = std::max(stored->length, h->pos);
  stored->lastWrite = S().clock;
  *moved = static_cast<VMDWord>(n);
  return VME_OK;
}

}  // namespace

// The null position means "go on at the file pointer"; readAt passes the address of its own
// argument instead, which is used only during the call.
VMError read(FileHandle file, void *dst, VMDWord count, VMDWord *moved) {
  return readFrom(file, nullptr, dst, count, moved);
}
VMError readAt(FileHandle file, VMDWord pos, void *dst, VMDWord count, VMDWord *moved) {
  return readFrom(file, &pos, dst, count, moved);
}
VMError write(FileHandle file, const void *src, VMDWord count, VMDWord *moved) {
  return writeTo(file, nullptr, src, count, moved);
}
VMError writeAt(FileHandle file, VMDWord pos, const void *src, VMDWord count, VMDWord *moved) {
  return writeTo(file, &pos, src, count, moved);
}

// Cuts or grows the file to the file pointer, so a caller seeks first. If the volume has no room,
// the file keeps its length and time.
VMError setEnd(FileHandle file) {
  using namespace qelvm::test;
  MemStore::Handle *h;
  StoredFile *stored;
  if (VMError status = reach("setEnd", kDiskFull, file, h, stored)) return status;
  if (h->access != Access::kReadWrite) return mapped(kAccessDenied);
  if (!resize(*stored, h->key[0], h->pos)) return mapped(kDiskFull);
  stored->lastWrite = S().clock;
  return VME_OK;
}

VMError factsOf(FileHandle file, FileFacts *facts) {
  using namespace qelvm::test;
  MemStore::Handle *h;
  StoredFile *stored;
  if (VMError status = reach("factsOf", kAccessDenied, file, h, stored)) return status;
  *facts = {stored->lastWrite, stored->length};
  return VME_OK;
}

// Two names of one file give the same serial and index, while a copy has an index of its own. With
// fileIndexes off the index is 0, which put and createAt do not give out after a reset, as they
// count from 1.
VMError identityOf(FileHandle file, FileIdentity *identity) {
  using namespace qelvm::test;
  MemStore::Handle *h;
  StoredFile *stored;
  if (VMError status = reach("identityOf", kAccessDenied, file, h, stored)) return status;
  *identity = {S().volumes_[h->key[0]].second, S().fileIndexes ? stored->index : 0};
  return VME_OK;
}

VMError indexOf(FileHandle file, unsigned long long *index) {
  using namespace qelvm::test;
  MemStore::Handle *h;
  StoredFile *stored;
  if (VMError status = reach("indexOf", kAccessDenied, file, h, stored)) return status;
  *index = S().fileIndexes ? stored->index : 0;
  return VME_OK;
}

// Has to follow the last write or setEnd, since both stamp the file with the store's clock;
// closeFile leaves the time alone.
VMError setLastWrite(FileHandle file, FileTime lastWrite) {
  using namespace qelvm::test;
  MemStore::Handle *h;
  StoredFile *stored;
  if (VMError status = reach("setLastWrite", kAccessDenied, file, h, stored)) return status;
  if (h->access != Access::kReadWrite) return mapped(kAccessDenied);
  stored->lastWrite = lastWrite;
  return VME_OK;
}

// ---- 3. Files by name ----------------------------------------------------------------

VMError attributesOf(const char *name, VMDWord *attributes) {
  using namespace qelvm::test;
  *attributes = 0;
  // The output is zeroed before this point, so a failing call does not leave an old value behind.
  if (unsigned long e = S().fault("attributesOf", kAccessDenied)) return mapped(e);
  const std::string key = S().keyOf(name);
  if (S().isDirectory(key)) {
    *attributes = kAttributeDirectory;
    return VME_OK;
  }
  auto it = S().files_.find(key);
  if (it == S().files_.end())
    return mapped(S().isDirectory(parentOf(key)) ? kNotFound : kPathNotFound);
  *attributes = it->second->attributes;
  return VME_OK;
}

VMError attributeFacts(const char *name, NameFacts *facts) {
  using namespace qelvm::test;
  *facts = {};
  if (unsigned long e = S().fault("attributeFacts", kAccessDenied)) return mapped(e);
  const std::string key = S().keyOf(name);
  // For a directory only the attribute is filled in; times, index and length stay zero.
  if (S().isDirectory(key)) {
    facts->attributes = kAttributeDirectory;
    return VME_OK;
  }
  auto it = S().files_.find(key);
  if (it == S().files_.end())
    return mapped(S().isDirectory(parentOf(key)) ? kNotFound : kPathNotFound);
  // The file's own facts; its index stands for its creation time (one per file, the same under each
  // of its names).
  const StoredFile &file = *it->second;
  *facts = {file.attributes, file.index, file.lastWrite, file.length};
  return VME_OK;
}

// Works by name and needs no handle, which is how a read-only file becomes deletable. A directory
// is not in files_ and gives "not found".
VMError clearAttributes(const char *name) {
  using namespace qelvm::test;
  if (unsigned long e = S().fault("clearAttributes", kAccessDenied)) return mapped(e);
  StoredFile *stored = S().find(name);
  if (!stored) return mapped(kNotFound);
  stored->attributes = 0;
  return VME_OK;
}

VMError findFirst(const char *name, FileFacts *entry) {
  using namespace qelvm::test;
  if (unsigned long e = S().fault("findFirst", kAccessDenied)) return mapped(e);
  const std::string text = name;
  // A root, or a directory written with its trailing backslash, matches
  // nothing.
  if (!text.empty() && text.back() == '\\') return mapped(kNotFound);
  // The key may hold wildcards; putting it in upper case is what lets matches() compare it exactly
  // with the stored keys.
  const std::string key = S().keyOf(text);
  // A directory is found only by its exact name. The wildcard search below looks through files
  // alone.
  if (S().isDirectory(key)) {
    *entry = {S().clock, 0};
    return VME_OK;
  }
  const std::string dir = parentOf(key);
  for (const auto &[path, file] : S().files_) {
    // The directories must be equal before the tails are compared: for "C:\WORK\*.TXT" the pattern
    // is "*.TXT", and a file in a directory below C:\WORK does not match.
    if (parentOf(path) == dir &&
        matches(key.c_str() + dir.size() + 1, path.c_str() + dir.size() + 1)) {
      *entry = {file->lastWrite, file->length};
      return VME_OK;
    }
  }
  return mapped(S().isDirectory(dir) ? kNotFound : kPathNotFound);
}

VMError deleteFile(const char *name) {
  using namespace qelvm::test;
  if (unsigned long e = S().fault("deleteFile", kAccessDenied)) return mapped(e);
  const std::string key = S().keyOf(name);
  auto it = S().files_.find(key);
  if (it == S().files_.end()) return mapped(kNotFound);
  if (it->second->attributes & kAttributeReadOnly) return mapped(kAccessDenied);
  if (it->second->heldByOther || it->second->handles) return mapped(kSharingViolation);
  // Only the name goes. The object stays in owned_ until reset, and any other name of the file
  // still reaches it.
  S().files_.erase(it);
  return VME_OK;
}

VMError moveFile(const char *from, const char *to) {
  using namespace qelvm::test;
  if (unsigned long e = S().fault("moveFile", kAccessDenied)) return mapped(e);
  const std::string a = S().keyOf(from), b = S().keyOf(to);
  auto it = S().files_.find(a);
  if (it == S().files_.end()) return mapped(kNotFound);
  // A move onto the same key is let through, which is what a change of case alone amounts to here.
  if (a != b && (S().files_.count(b) || S().isDirectory(b))) return mapped(kAlreadyExists);
  StoredFile *file = it->second;
  if (file->heldByOther || file->handles) return mapped(kSharingViolation);
  // The copy is a new object with a new index, so the file does not keep its identity across
  // volumes as it does in a rename.
  if (a[0] != b[0]) {
    // Another volume: a copy, then the source removed; a source that cannot
    // be removed leaves the copy and fails the call.
    if (unsigned long e = copyFile(a, b)) {
      // Removes the part that was copied before the volume filled. The target was free at the
      // check above, so no earlier file is lost.
      S().files_.erase(b);
      return mapped(e);
    }
    if (file->attributes & kAttributeReadOnly) return mapped(kAccessDenied);
    S().files_.erase(a);
    return VME_OK;
  }
  // Checked before the name is erased, so a failed move leaves the file where it was.
  if (!S().isDirectory(parentOf(b))) return mapped(kPathNotFound);
  S().files_.erase(it);
  S().files_[b] = file;
  return VME_OK;
}

VMError moveReplacing(const char *from, const char *to) {
  using namespace qelvm::test;
  if (unsigned long e = S().fault("moveReplacing", kAccessDenied)) return mapped(e);
  // Stands for a system without this function. It comes after the fault, so the call is counted
  // all the same.
  if (S().noReplacingMove) return VME_NOPROC;
  const std::string a = S().keyOf(from), b = S().keyOf(to);
  auto it = S().files_.find(a);
  if (it == S().files_.end()) return mapped(kNotFound);
  // Unlike moveFile, this does not fall back to a copy when the volumes differ.
  if (a[0] != b[0]) return mapped(kNotSameDevice);
  StoredFile *file = it->second;
  if (file->heldByOther || file->handles) return mapped(kSharingViolation);
  auto target = S().files_.find(b);
  if (S().isDirectory(b)) return mapped(kAccessDenied);
  // If the target is another name of the same file, its checks are skipped and the move only drops
  // the old name.
  if (target != S().files_.end() && target->second != file) {
    if (target->second->attributes & kAttributeReadOnly) return mapped(kAccessDenied);
    if (target->second->heldByOther || target->second->handles) return mapped(kSharingViolation);
  }
  if (!S().isDirectory(parentOf(b))) return mapped(kPathNotFound);
  // All the checks lie above, so from here nothing can fail and the target is either untouched or
  // fully replaced. Erasing first also keeps a move onto its own key from losing the file.
  S().files_.erase(a);
  S().files_[b] = file;
  return VME_OK;
}

// Works by name without a handle, and so is bound neither by open handles nor by the read-only
// attribute. A directory gives false.
bool setStorageTime(const char *name, FileTime lastWrite) {
  if (S().fault("setStorageTime", qelvm::test::kAccessDenied)) return false;
  StoredFile *stored = S().find(name);
  if (!stored) return false;
  stored->lastWrite = lastWrite;
  return true;
}

// ---- 4. Names, temporary and fresh names -------------------------------------------------

bool fullPath(const char *path, char *out) {
  // Completes a name by the same three rules as keyOf but keeps its case and any trailing
  // backslash, as the result is a path to show or use, not a key.
  if (S().fault("fullPath", qelvm::test::kNameTooLong)) return false;
  const std::string in = path;
  std::string full = in.size() >= 2 && in[1] == ':' ? in
                     : !in.empty() && in[0] == '\\' ? "C:" + in
                                                    : "C:\\WORK\\" + in;
  // A length equal to the room is refused too, because the closing zero byte needs a place.
  if (full.size() >= kPathRoom) return false;
  std::memcpy(out, full.c_str(), full.size() + 1);
  return true;
}

bool shortPath(const char *path, char *out) {
  // As volumes without 8.3 names do: the long form of an existing path.
  if (S().fault("shortPath", qelvm::test::kNotFound)) return false;
  if (!S().exists(path) && !S().isDirectory(S().keyOf(path))) return false;
  return fullPath(path, out);
}

// Compares the text as given, without completing it: "a.txt" and "C:\WORK\A.TXT" differ here
// though they name one file.
bool sameName(const char *a, const char *b) {
  return qelvm::test::upper(a) == qelvm::test::upper(b);
}

// Each byte is a character of its own, so path code under test sees no two-byte characters.
bool isLeadByte(unsigned char) { return false; }

bool executablePath(char *out, std::size_t room) {
  const char kHost[] = "C:\\APP\\HOST.EXE";
  // The path has 15 characters, so a room of 16 is enough and 15 is refused for want of the zero
  // byte.
  if (room <= std::strlen(kHost)) return false;
  std::strcpy(out, kHost);
  return true;
}

bool currentDirectory(char *out) {
  // Has to stay the directory that keyOf and fullPath put before a relative name.
  std::strcpy(out, "C:\\WORK");
  return true;
}

bool tempDirectory(char *dir) {
  if (S().fault("tempDirectory", qelvm::test::kPathNotFound)) return false;
  std::strcpy(dir, "C:\\TEMP\\");
  return true;
}

bool tempFileName(const char *dir, const char *prefix, char *made) {
  if (S().fault("tempFileName", qelvm::test::kAccessDenied)) return false;
  const std::string base = dir;
  if (!S().isDirectory(S().keyOf(base))) return false;
  // As GetTempFileNameA: no name in a directory of more than MAX_PATH - 14
  // characters.
  if (base.size() > kPathRoom - 14) return false;
  // Takes at most three characters of the prefix and adds a running number in hexadecimal: the
  // first name after a reset, with prefix "abc" in C:\TEMP\, is C:\TEMP\abc1.tmp.
  std::snprintf(made, kPathRoom, "%s%s%s%X.tmp", base.c_str(),
                base.empty() || base.back() == '\\' ? "" : "\\",
                std::string(prefix).substr(0, 3).c_str(), S().nextName_++);
  // The empty file is made at once, so the name is taken when the caller gets it.
  S().put(made, "");
  return true;
}

namespace {

enum class Make { kMove, kCopy, kLink };

// The directory is put before the name as it stands, so it must end with its backslash. The fault
// for a copy or link is asked only once a free name is found, so one call counts once however many
// names were tried.
VMError underFreshName(const char *from, const char *dir, Fresh kind, char *made, Make make) {
  using namespace qelvm::test;
  // As the room: a name that would not fit is refused, never cut.
  if (std::strlen(dir) + sizeof "qvmXXXX.tmp" > kPathRoom) return mapped(kNameTooLong);
  const char *prefix = kind == Fresh::kBackup ? "qvb" : "qvm";
  for (int tries = 0; tries < 100; ++tries) {
    // Four hexadecimal digits hold the low 16 bits of the counter, so number 0x10001 gives "0001"
    // again; that is why the loop tests whether the name is in use.
    std::snprintf(made, kPathRoom, "%s%s%04X.tmp", dir, prefix, S().nextName_++ & 0xFFFF);
    if (S().exists(made)) continue;
    // Counted and failed as "moveFile", whose rules apply here too, such as the sharing violation
    // and the copy to another volume.
    if (make == Make::kMove) return moveFile(from, made);
    const std::string source = S().keyOf(from), name = S().keyOf(made);
    if (make == Make::kLink) {
      if (unsigned long e = S().fault("linkToFreshName", kAccessDenied)) return mapped(e);
      if (!S().files_.count(source)) return mapped(kNotFound);
      // FAT has no second names (ERROR_INVALID_FUNCTION); nor has a name
      // on another volume.
      if (S().isFat(source[0]) || source[0] != name[0]) return mapped(kInvalidFunction);
      // The new name points to the same object, so both share bytes, index and handle count.
      S().files_[name] = S().files_[source];
      return VME_OK;
    }
    if (unsigned long e = S().fault("copyToFreshName", kAccessDenied)) return mapped(e);
    if (unsigned long e = copyFile(source, name)) {
      S().files_.erase(name);  // what a failed copy made is removed
      return mapped(e);
    }
    return VME_OK;
  }
  return mapped(kAlreadyExists);
}

}  // namespace

VMError moveToFreshName(const char *from, const char *dir, Fresh kind, char *made) {
  return underFreshName(from, dir, kind, made, Make::kMove);
}

VMError copyToFreshName(const char *from, const char *dir, Fresh kind, char *made) {
  return underFreshName(from, dir, kind, made, Make::kCopy);
}

VMError linkToFreshName(const char *from, const char *dir, Fresh kind, char *made) {
  return underFreshName(from, dir, kind, made, Make::kLink);
}

// ---- 5. Disks -------------------------------------------------------------------------------

bool diskGeometry(const char *root, DiskGeometry *geometry) {
  if (S().fault("diskGeometry", qelvm::test::kNotFound)) return false;
  // A null root stands for drive C, where the current directory is.
  const char letter = static_cast<char>(std::toupper(root ? root[0] : 'C'));
  if (root && (std::strlen(root) != 3 || root[1] != ':' || !S().volumes_.count(letter)))
    return false;
  const unsigned long long capacity = S().volumes_[letter].first;
  // 8 sectors of 512 bytes make the unit of 4,096. On a volume of 1,048,576 bytes with 5,000 in
  // use, 254 of 256 units are free, the partly used one counting as taken. Counts too large for 32
  // bits are capped instead of wrapping.
  const unsigned long long unit = 4096;
  *geometry = {8, 512,
               static_cast<VMDWord>(
                   std::min<unsigned long long>((capacity - S().used(letter)) / unit, 0xFFFFFFFF)),
               static_cast<VMDWord>(std::min<unsigned long long>(capacity / unit, 0xFFFFFFFF))};
  return true;
}

bool fileSystemOf(const char *path, char *name) {
  if (S().fault("fileSystemOf", qelvm::test::kNotFound)) return false;
  const char letter = S().keyOf(path)[0];
  if (!S().volumes_.count(letter)) return false;
  auto it = S().fileSystems_.find(letter);
  std::snprintf(name, kFileSystemRoom, "%s",
                it == S().fileSystems_.end() ? "NTFS" : it->second.c_str());
  return true;
}

VMDWord drivesInUse() {
  VMDWord bits = 0;
  // Bit 0 is drive A. After a reset C sets bit 2 and V bit 21, which makes 0x200004.
  for (const auto &[letter, volume] : S().volumes_) bits |= 1u << (letter - 'A');
  return bits;
}

bool connectDrive(const char *, const char *) { return false; }  // no network here

void disconnectDrive(const char *) {}

// ---- 6. Times -------------------------------------------------------------------------------

VMError dosToFileTime(DosDateTime value, FileTime *out) {
  // The date is in the high 16 bits: seven for the year from 1980, four for the month, five for
  // the day. 0x58616000 is 1 March 2024, 12:00.
  const unsigned date = value >> 16, time = value & 0xFFFF;
  const int year = 1980 + (date >> 9), month = (date >> 5) & 15, day = date & 31;
  // Seconds are stored in steps of two, so the field values 30 and 31 mean 60 and 62 and are
  // refused below.
  const int hour = time >> 11, minute = (time >> 5) & 63, second = (time & 31) * 2;
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) {
    return qelvm::test::mapped(qelvm::test::kInvalidParameter);
  }
  *out = qelvm::test::fileTimeOf(year, month, day, hour, minute, second);
  return VME_OK;
}

bool fileTimeToDos(FileTime time, DosDateTime *out) {
  Calendar c;
  // Seven bits of year reach from 1980 to 2107; outside that the fields would run into each other.
  if (!calendarOf(time, &c) || c.year < 1980 || c.year > 2107) return false;
  *out = static_cast<DosDateTime>((c.year - 1980) << 9 | c.month << 5 | c.day) << 16 |
         (c.hour << 11 | c.minute << 5 | c.second / 2);
  return true;
}

// One fixed offset serves for all dates, with no summer time, so this and universalToLocal undo
// each other exactly.
VMError localToUniversal(FileTime local, FileTime *universal) {
  if (unsigned long e = S().fault("localToUniversal", qelvm::test::kInvalidParameter))
    return qelvm::test::mapped(e);
  *universal = local - S().localOffset;
  return VME_OK;
}

VMError universalToLocal(FileTime universal, FileTime *local) {
  if (unsigned long e = S().fault("universalToLocal", qelvm::test::kInvalidParameter))
    return qelvm::test::mapped(e);
  *local = universal + S().localOffset;
  return VME_OK;
}

bool calendarOf(FileTime time, Calendar *calendar) {
  using namespace qelvm::test;
  // Times with the top bit set are refused; they would be negative as signed 64-bit numbers.
  if (time >= 0x8000000000000000ull) return false;
  long long z = static_cast<long long>(time / kTicksPerDay) - kDaysTo1970;
  const unsigned long long rest = time % kTicksPerDay;
  // The remainder of a day before 1970 is negative, from -6; adding 11 makes it positive. Day 0
  // gives 11 % 7 = 4, Thursday, and day -134774, the first of 1601, gives 8 % 7 = 1, Monday.
  const int weekday = static_cast<int>(((z % 7) + 11) % 7);  // 1 January 1970 was a Thursday
  // From here the steps of daysFromCivil are undone, counting from 1 March of year 0. Day 19783
  // becomes 739251: era 5, doe 8766, yoe 24, doy 0, hence 1 March 2024.
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned day = doy - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the year that began the March before, so they get one year
  // more.
  const long long year = static_cast<long long>(yoe) + era * 400 + (month <= 2);
  const unsigned long long seconds = rest / kTicksPerSecond;
  *calendar = {
      static_cast<VMWord>(year),           static_cast<VMWord>(month),
      static_cast<VMWord>(weekday),        static_cast<VMWord>(day),
      static_cast<VMWord>(seconds / 3600), static_cast<VMWord>(seconds / 60 % 60),
      static_cast<VMWord>(seconds % 60),   static_cast<VMWord>(rest % kTicksPerSecond / 10000)};
  return true;
}

// The clock stands still between calls; a test that needs time to pass sets it, as pause() does
// not move it either.
bool now(FileTime *universal) {
  *universal = S().clock;
  return true;
}

int dateText(const Calendar &c, char *out, int size) {
  char text[32];
  // The count includes the zero byte, so "2024-03-01" returns 11. A size of 10 returns 0 and
  // leaves the output untouched.
  const int n = std::snprintf(text, sizeof text, "%04u-%02u-%02u", c.year, c.month, c.day) + 1;
  if (n > size) return 0;
  std::memcpy(out, text, n);
  return n;
}

int timeText(const Calendar &c, char *out, int size) {
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%02u:%02u", c.hour, c.minute) + 1;
  if (n > size) return 0;
  std::memcpy(out, text, n);
  return n;
}

// ---- 7. Memory, the error mode and waiting --------------------------------------------------

Block allocBlock(VMDWord size) {
  // The fault is asked first, so a request that is too large still counts as a call.
  if (S().fault("allocBlock", qelvm::test::kNoMemory) || size > S().largestBlock) return nullptr;
  auto block = std::make_unique<MemStore::Block>();
  // A size of 0 succeeds but gives a block without bytes, which lockBlock then refuses.
  block->bytes.assign(size, 0xa5);  // fresh memory is never zero by luck
  MemStore::Block *made = block.get();
  // The handle is the address of the Block object, not of its bytes, so it stays the same when
  // resizeBlock moves them.
  S().blocks_[made] = std::move(block);
  return made;
}

void *lockBlock(Block block) {
  if (S().fault("lockBlock", qelvm::test::kNoMemory)) return nullptr;
  auto it = S().blocks_.find(static_cast<MemStore::Block *>(block));
  if (it == S().blocks_.end() || it->second->bytes.empty())
    return nullptr;  // an empty block is discarded
  // Locks nest, and each needs its own unlockBlock. The count does not keep freeBlock or
  // resizeBlock from working on the block.
  ++it->second->locks;
  return it->second->bytes.data();
}

void unlockBlock(Block block) {
  auto it = S().blocks_.find(static_cast<MemStore::Block *>(block));
  // Unknown blocks and surplus unlocks are ignored, and the count does not fall below zero.
  if (it != S().blocks_.end() && it->second->locks > 0) --it->second->locks;
}

void freeBlock(Block block) { S().blocks_.erase(static_cast<MemStore::Block *>(block)); }

bool resizeBlock(Block *block, VMDWord size) {
  if (S().fault("resizeBlock", qelvm::test::kNoMemory)) return false;
  auto it = S().blocks_.find(static_cast<MemStore::Block *>(*block));
  if (it == S().blocks_.end()) return false;
  // The bytes may move, so a pointer from an earlier lockBlock must be fetched again. Old content
  // stays up to the smaller size, and new bytes get the same filler as in allocBlock.
  it->second->bytes.resize(size, 0xa5);
  return true;
}

void *allocLocked(VMDWord size, bool zero) {
  Block block = allocBlock(size);
  if (!block) return nullptr;
  auto *b = static_cast<MemStore::Block *>(block);
  if (zero) std::fill(b->bytes.begin(), b->bytes.end(), 0);
  // An empty vector may have no address; one byte gives the caller a pointer that is not null and
  // that freeLocked can find again.
  if (b->bytes.empty()) b->bytes.resize(1);
  b->locks = 1;
  return b->bytes.data();
}

// The caller has only the address of the bytes, so the blocks are searched for it. Null or an
// unknown address matches no block and does nothing.
void freeLocked(void *memory) {
  for (auto it = S().blocks_.begin(); it != S().blocks_.end(); ++it) {
    if (!it->second->bytes.empty() && it->second->bytes.data() == memory) {
      S().blocks_.erase(it);
      return;
    }
  }
}

// The caller keeps the returned mode and hands it to restoreErrorMode; nested pairs have to be
// restored in reverse order.
unsigned quietErrorMode() {
  const unsigned previous = S().errorMode;
  S().errorMode = 1;
  return previous;
}

void restoreErrorMode(unsigned previous) { S().errorMode = previous; }

// Does not wait; it only adds up the time asked for, so a test of retries runs at once and can
// check the total.
void pause(unsigned milliseconds) { S().pausedMs += milliseconds; }

}  // namespace stored

// The tables are filled by position, so the order here must follow the order of the fields in
// their types. Swapping two functions with the same signature, such as currentDirectory and
// tempDirectory, would compile and call the wrong one.
void storeSlots(Slots &p) {
  using namespace stored;
  p.files = {openFile,     closeFile,     seek,           seekEnd,         read,       write,
             readAt,       writeAt,       setEnd,         factsOf,         identityOf, indexOf,
             setLastWrite, attributesOf,  attributeFacts, clearAttributes, findFirst,  deleteFile,
             moveFile,     moveReplacing, setStorageTime};
  p.paths = {fullPath,     shortPath,       executablePath,  currentDirectory, tempDirectory,
             tempFileName, moveToFreshName, copyToFreshName, linkToFreshName};
  p.text = {sameName, isLeadByte};
  p.disks = {diskGeometry, fileSystemOf, drivesInUse, connectDrive, disconnectDrive};
  p.time = {dosToFileTime,    fileTimeToDos, localToUniversal,
            universalToLocal, calendarOf,    now,
            dateText,         timeText,      pause};
  p.memory = {allocBlock, lockBlock, unlockBlock, freeBlock, resizeBlock, allocLocked, freeLocked};
  p.process = {quietErrorMode, restoreErrorMode};
}

}  // namespace qelvm::test
