// The unit table.  File units sit on C stdio streams with a large buffer;
// memory units hold their text in a string and behave like a file.
//
// Sequential positioning follows Fortran: a write at a position that may have
// records after it (after open, rewind, backspace or a read) first cuts the
// file there, so the record written becomes the last one.  Backspace on a
// formatted file scans back for the previous line end; on an unformatted file
// it reads the trailing length marker of the previous record.
#include "runtime/units.hpp"
#include "runtime/unnamed_file.hpp"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>

#include "runtime/message.hpp"

namespace rt::units {
namespace {

enum class Kind { File, Memory, StdIn, StdOut };
enum class Op { None, Read, Write };

constexpr std::size_t kBufferBytes = 1 << 16;

struct Conn {
  Kind kind = Kind::File;
  Form form = Form::Formatted;
  std::string name;

  FILE* fp = nullptr;
  std::unique_ptr<char[]> buf;  // stdio buffer, outlives fp
  bool writable = true;
  std::string temp;      // Status::Atomic: the name written until the close
  bool scratch = false;  // removed by close_all
  bool unnamed = false;  // open_unnamed: no directory entry to remove
  bool made = false;     // this open created the file (none was there)
  bool broken = false;   // the screen after a failed write: output is dropped
  off_t start = 0;       // where the records begin (after a scratch file's mark)

  std::string mem;  // memory units
  std::size_t mpos = 0;

  long rec = 0;       // records transferred since open/rewind
  bool tail = false;  // records may follow the position: cut before writing
  bool eof = false;   // the last read met the end of the file
  Op last = Op::None;

  char* line = nullptr;  // getline buffer
  std::size_t linecap = 0;

  ~Conn() { std::free(line); }
};

std::unordered_map<int, std::unique_ptr<Conn>> table;
int next_unit = 0;
std::string last_error;

// Files this run created, and those of them a failed run keeps.
std::vector<std::string> created, kept;
bool keep_created = false;

bool exists(const std::string& name) {
  struct stat st;
  return ::lstat(name.c_str(), &st) == 0;
}

std::string errno_text(int e) { return std::strerror(e); }

std::string describe(int unit, const Conn& c) {
  return "unit " + std::to_string(unit) + " (" + c.name + ")";
}

constexpr const char* kTempSuffix = ".tmp";

// Units 5 and 6 fall back to the standard streams whenever they are not
// connected to anything else.
Conn* find(int unit) {
  auto it = table.find(unit);
  if (it != table.end()) return it->second.get();
  if (unit != 5 && unit != 6) return nullptr;
  auto c = std::make_unique<Conn>();
  if (unit == 5) {
    c->kind = Kind::StdIn;
    c->fp = stdin;
    c->name = "standard input";
    c->writable = false;
  } else {
    c->kind = Kind::StdOut;
    c->fp = stdout;
    c->name = "standard output";
  }
  Conn* p = c.get();
  table.emplace(unit, std::move(c));
  return p;
}

Conn& need(int unit, const char* what) {
  Conn* c = find(unit);
  if (!c) fatal({std::string(what) + " unit " + std::to_string(unit) + ", which is not open"});
  return *c;
}

const char* form_word(Form f) {
  switch (f) {
    case Form::Formatted:
      return "formatted";
    case Form::Unformatted:
      return "unformatted";
    case Form::Binary:
      return "binary";
  }
  return "?";
}

void need_form(int unit, const Conn& c, Form f) {
  Form have = c.kind == Kind::File ? c.form : Form::Formatted;
  if (have != f)
    fatal({"Unit " + std::to_string(unit) + " (" + c.name + ") is open for " + form_word(have) +
           " I/O, not " + form_word(f) + " I/O"});
}

// Closes a file connection; returns 0 or an errno value.
int close_file(Conn& c) {
  if (c.kind != Kind::File || !c.fp) return 0;
  int e = 0;
  if (fflush(c.fp) != 0) e = errno;
  if (fclose(c.fp) != 0 && e == 0) e = errno;
  c.fp = nullptr;
  return e;
}

// Closes a file without writing what its buffer still holds; a new atomic
// file is removed.
void discard_file(Conn& c) {
  if (c.kind != Kind::File) return;
  if (c.fp) {
    __fpurge(c.fp);
    fclose(c.fp);
    c.fp = nullptr;
  }
  if (!c.temp.empty()) ::unlink(c.temp.c_str());
}

std::string write_error_text(int e) {
  std::string text = errno_text(e);
  if (e == EFBIG) text += " (the size limit for files of this process, ulimit -f, is reached)";
  return text;
}

// A write, flush or close of a unit failed with errno e: the unit is taken
// out of the table (the screen is only muted) and the run stops.
[[noreturn]] void write_failed(int unit, Conn& c, int e) {
  const std::string name = c.name;
  if (c.kind == Kind::StdOut) {
    __fpurge(c.fp);
    c.broken = true;
  } else if (c.kind == Kind::File) {
    discard_file(c);
    table.erase(unit);
  }
  fatal({"Cannot write the file \"" + name + "\" (unit " + std::to_string(unit) +
             "): " + write_error_text(e),
         "Program stop"});
}

// Makes the connection ready for a write at its position.
void begin_write(int unit, Conn& c) {
  c.eof = false;
  switch (c.kind) {
    case Kind::StdIn:
      fatal({"Cannot write to unit " + std::to_string(unit) + " (standard input)"});
    case Kind::StdOut:
      c.last = Op::Write;
      return;
    case Kind::Memory:
      if (c.tail) {
        c.mem.resize(c.mpos);
        c.tail = false;
      }
      c.last = Op::Write;
      return;
    case Kind::File:
      break;
  }
  if (!c.writable)
    fatal({"Cannot write " + describe(unit, c), "the file is open for reading only"});
  if (c.last == Op::Write) return;
  off_t pos = ftello(c.fp);
  if (pos < 0 || fseeko(c.fp, pos, SEEK_SET) != 0) write_failed(unit, c, errno);
  if (c.tail) {
    if (ftruncate(fileno(c.fp), pos) != 0) write_failed(unit, c, errno);
    c.tail = false;
  }
  c.last = Op::Write;
}

void begin_read(int unit, Conn& c) {
  switch (c.kind) {
    case Kind::StdOut:
      fatal({"Cannot read from unit " + std::to_string(unit) + " (standard output)"});
    case Kind::StdIn:
      return;
    case Kind::Memory:
      c.tail = true;
      c.last = Op::Read;
      return;
    case Kind::File:
      break;
  }
  if (c.last == Op::Write && fseeko(c.fp, 0, SEEK_CUR) != 0)  // flush, switch direction
    write_failed(unit, c, errno);
  c.last = Op::Read;
  c.tail = true;
}

void put(int unit, Conn& c, const void* data, std::size_t n) {
  if (n == 0) return;
  if (c.kind == Kind::Memory) {
    c.mem.append(static_cast<const char*>(data), n);
    c.mpos = c.mem.size();
    return;
  }
  if (fwrite_unlocked(data, 1, n, c.fp) != n) write_failed(unit, c, errno);
}

// Reads up to n bytes; returns how many arrived.  *err is set on a read error.
std::size_t get(Conn& c, void* data, std::size_t n, bool* err) {
  if (c.kind == Kind::Memory) {
    std::size_t k = std::min(n, c.mem.size() - c.mpos);
    std::memcpy(data, c.mem.data() + c.mpos, k);
    c.mpos += k;
    return k;
  }
  std::size_t k = fread_unlocked(data, 1, n, c.fp);
  if (k < n && ferror(c.fp)) *err = true;
  return k;
}

// Skips n bytes forward (unformatted records longer than the caller's buffer).
bool skip(Conn& c, std::size_t n) {
  if (c.kind == Kind::Memory) {
    if (c.mem.size() - c.mpos < n) return false;
    c.mpos += n;
    return true;
  }
  return fseeko(c.fp, static_cast<off_t>(n), SEEK_CUR) == 0;
}

// Flushes a connection; returns 0 or an errno value.
int flush_conn(Conn& c) {
  if (!c.fp || c.kind == Kind::StdIn || c.broken) return 0;
  return fflush(c.fp) == 0 ? 0 : errno;
}

void flush_checked(int unit, Conn& c) {
  if (int e = flush_conn(c); e != 0) write_failed(unit, c, e);
}

std::string trim_name(std::string_view name) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return std::string(name);
}

// A file without a directory entry in the directory of `name`: an anonymous
// one where the file system makes them, else a fresh name removed at once.
bool anonymous_files = true;

int unnamed_file(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  const std::string dir = slash == std::string::npos ? "./" : name.substr(0, slash + 1);
  if (anonymous_files) {
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  }
  std::string pattern = dir + ".scratch-XXXXXX";
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(pattern.c_str());
  return fd;
}

// The directory entry of a file connection, unless it has none.
void remove_entry(const Conn& c) {
  if (!c.unnamed) ::unlink(c.name.c_str());
}

// A file connection on the open descriptor fd; on failure the descriptor is
// closed, last_error set and null returned.
std::unique_ptr<Conn> connect(int fd, const std::string& name, Form form, bool writable) {
  FILE* fp = fdopen(fd, writable ? "r+" : "r");
  if (!fp) {
    last_error = errno_text(errno);
    ::close(fd);
    return nullptr;
  }
  auto c = std::make_unique<Conn>();
  c->kind = Kind::File;
  c->form = form;
  c->name = name;
  c->fp = fp;
  c->writable = writable;
  c->buf.reset(new char[kBufferBytes]);
  setvbuf(fp, c->buf.get(), _IOFBF, kBufferBytes);
  return c;
}

// Opens the file; on failure sets last_error and returns null.
std::unique_ptr<Conn> open_file(const std::string& name, Form form, Status status) {
  if (name.empty()) {
    last_error = "no file name given";
    return nullptr;
  }
  // The system would see the name only up to the NUL, not the name the
  // callers checked ("..\0x" would open "..").
  if (name.find('\0') != std::string::npos) {
    last_error = "the name holds a NUL character";
    return nullptr;
  }
  int fd = -1;
  bool writable = true;
  const std::string temp = status == Status::Atomic ? name + kTempSuffix : std::string();
  switch (status) {
    case Status::Atomic:
      fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      break;
    case Status::New:
      fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      break;

    case Status::Replace:
      fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      break;
    case Status::Old:
    case Status::Unknown: {
      int flags = O_RDWR | O_CLOEXEC | (status == Status::Unknown ? O_CREAT : 0);
      fd = ::open(name.c_str(), flags, 0666);
      if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        int saved = errno;
        fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);  // a read-only input file
        if (fd >= 0) {
          writable = false;
        } else {
          errno = saved;
        }
      }
      break;
    }
  }
  if (fd < 0) {
    last_error = errno_text(errno);
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    last_error = S_ISDIR(st.st_mode) ? errno_text(EISDIR) : errno_text(errno);
    ::close(fd);
    return nullptr;
  }
  auto c = connect(fd, name, form, writable);
  if (!c) return nullptr;
  c->temp = temp;
  c->tail = status == Status::Old || status == Status::Unknown;
  return c;
}

// Byte at position p of a file or memory unit (p < size).
class BackReader {
 public:
  explicit BackReader(Conn& c) : c_(c) {}
  int at(off_t p) {
    if (c_.kind == Kind::Memory)
      return static_cast<unsigned char>(c_.mem[static_cast<std::size_t>(p)]);
    if (p < lo_ || p >= lo_ + len_) {
      lo_ = p >= static_cast<off_t>(sizeof chunk_) - 1 ? p - static_cast<off_t>(sizeof chunk_) + 1
                                                       : 0;
      ssize_t k = pread(fileno(c_.fp), chunk_, sizeof chunk_, lo_);
      len_ = k > 0 ? k : 0;
      if (p >= lo_ + len_) return -1;
    }
    return static_cast<unsigned char>(chunk_[p - lo_]);
  }

 private:
  Conn& c_;
  char chunk_[4096];
  off_t lo_ = 0;
  off_t len_ = 0;
};

off_t tell(Conn& c) { return c.kind == Kind::Memory ? static_cast<off_t>(c.mpos) : ftello(c.fp); }

void seek(Conn& c, off_t p) {
  if (c.kind == Kind::Memory) {
    c.mpos = static_cast<std::size_t>(p);
  } else {
    fseeko(c.fp, p, SEEK_SET);
  }
}

}  // namespace

bool try_open(int unit, std::string_view name, Form form, Status status) {
  close(unit);
  const std::string file = trim_name(name);
  const bool made = status != Status::Old && !exists(file);
  auto c = open_file(file, form, status);
  if (!c) return false;
  c->made = made;
  table[unit] = std::move(c);
  if (made && !keep_created && std::find(created.begin(), created.end(), file) == created.end())
    created.push_back(file);
  return true;
}

bool first_line_is(std::string_view head, std::string_view first) {
  if (head.substr(0, first.size()) != first) return false;
  head.remove_prefix(first.size());
  return head.empty() || head[0] == '\n' || head.substr(0, 2) == "\r\n";
}

namespace {

// The first bytes of a file; false when there is no such file.
bool file_head(const std::string& name, std::string& head) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    head = errno == ENOENT ? std::string() : std::string("\1");  // unreadable: not ours
    return errno != ENOENT;
  }
  char buf[512];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  head.assign(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
  return true;
}

[[noreturn]] void foreign(const std::string& name, std::string_view what) {
  fatal({"The file \"" + name + "\" of the working directory was not made by this program,",
         "and " + std::string(what) + ".", "Rename or move it, or run in another directory.",
         "Program stop"});
}

}  // namespace

void refuse_foreign(std::string_view name, bool (*ours)(std::string_view head),
                    std::string_view what) {
  const std::string file = trim_name(name);
  std::string head;
  if (file_head(file, head) && !ours(head)) foreign(file, what);
}

void open_marked(int unit, std::string_view name, std::string_view mark) {
  const std::string file = trim_name(name);
  std::string head;
  if (file_head(file, head) && !first_line_is(head, mark))
    foreign(file, "the run would overwrite it and delete it when it ends");
  open(unit, file, Form::Formatted, Status::Replace);
  write_line(unit, mark);
  Conn& c = *table[unit];
  c.start = tell(c);
  c.rec = 0;
}

void keep_created_files() {
  keep_created = true;
  created.clear();
}

void set_kept(int unit) {
  if (Conn* c = find(unit); c && c->kind == Kind::File) kept.push_back(c->name);
}

void remove_created_files() {
  if (!keep_created)
    for (const std::string& f : created)
      if (std::find(kept.begin(), kept.end(), f) == kept.end()) ::unlink(f.c_str());
  created.clear();
}

void open(int unit, std::string_view name, Form form, Status status) {
  if (!try_open(unit, name, form, status))
    fatal({"Unable to open file \"" + trim_name(name) + "\" on unit " + std::to_string(unit),
           last_error});
}

void use_anonymous_files(bool on) { anonymous_files = on; }

void open_unnamed(int unit, std::string_view name, Form form) {
  close(unit);
  const std::string file = trim_name(name);
  std::unique_ptr<Conn> c;
  if (file.empty()) {
    last_error = "no file name given";
  } else if (file.find('\0') != std::string::npos) {
    last_error = "the name holds a NUL character";
  } else if (const int fd = unnamed_file(file); fd < 0) {
    last_error = errno_text(errno);
  } else {
    c = connect(fd, file, form, true);
  }
  if (!c)
    fatal({"Unable to open a scratch file for \"" + file + "\" on unit " + std::to_string(unit),
           last_error});
  c->unnamed = true;
  table[unit] = std::move(c);
}

int unit_of(std::string_view name) {
  for (const auto& [unit, c] : table)
    if (c->kind == Kind::File && c->name == name) return unit;
  return 0;
}

std::string file_text(int unit) {
  Conn* c = find(unit);
  if (!c || c->kind != Kind::File) return {};
  flush_checked(unit, *c);
  std::string text;
  char chunk[4096];
  for (off_t at = 0;;) {
    const ssize_t k = pread(fileno(c->fp), chunk, sizeof chunk, at);
    if (k <= 0) break;
    text.append(chunk, static_cast<std::size_t>(k));
    at += k;
  }
  return text;
}

std::string open_error() { return last_error; }

void open_memory(int unit, std::string_view initial) {
  close(unit);
  auto c = std::make_unique<Conn>();
  c->kind = Kind::Memory;
  c->name = "memory";
  c->mem.assign(initial);
  c->tail = true;
  table[unit] = std::move(c);
}

std::string memory_text(int unit) {
  Conn* c = find(unit);
  return c && c->kind == Kind::Memory ? c->mem : std::string();
}

bool is_open(int unit) { return find(unit) != nullptr; }

void delete_if_open(int unit) {
  if (unit > 0 && is_open(unit)) close(unit, Disp::Delete);
}

void drop_if_unwritten(int unit) {
  if (unit > 0 && is_open(unit) && record_number(unit) == 0 && made_by_run(unit))
    close(unit, Disp::Delete);
}

std::string file_name(int unit) {
  Conn* c = find(unit);
  return c ? c->name : std::string();
}

long record_number(int unit) {
  Conn* c = find(unit);
  return c ? c->rec : 0;
}

bool made_by_run(int unit) {
  Conn* c = find(unit);
  return c && c->made;
}

void close(int unit, Disp disp) {
  auto it = table.find(unit);
  if (it == table.end()) return;
  Conn& c = *it->second;
  if (c.kind != Kind::File) {
    flush_checked(unit, c);
    table.erase(unit);
    return;
  }
  if (disp == Disp::Delete) {
    discard_file(c);
    if (c.temp.empty()) remove_entry(c);
    table.erase(it);
    return;
  }
  int e = close_file(c);
  if (e == 0 && !c.temp.empty() && ::rename(c.temp.c_str(), c.name.c_str()) != 0) e = errno;
  if (e != 0) write_failed(unit, c, e);
  table.erase(it);
}

void rewind(int unit) {
  Conn* c = find(unit);
  if (!c || c->kind == Kind::StdIn || c->kind == Kind::StdOut) return;
  if (c->kind == Kind::File && c->last == Op::Write) flush_checked(unit, *c);
  seek(*c, c->start);
  c->last = Op::None;
  c->rec = 0;
  c->eof = false;
  c->tail = true;
}

void backspace(int unit) {
  Conn* c = find(unit);
  if (!c || c->kind == Kind::StdIn || c->kind == Kind::StdOut) return;
  if (c->kind == Kind::File && c->form == Form::Binary) return;
  if (c->eof) {  // back over the end-of-file condition only
    c->eof = false;
    return;
  }
  if (c->kind == Kind::File && c->last == Op::Write) flush_checked(unit, *c);
  off_t pos = tell(*c);
  if (pos <= c->start) return;
  off_t start = pos;
  if (c->kind == Kind::File && c->form == Form::Unformatted) {
    int32_t n = 0;
    if (pos < 8 || pread(fileno(c->fp), &n, 4, pos - 4) != 4 || n < 0 || pos - 8 - n < 0) return;
    start = pos - 8 - n;
  } else {
    BackReader br(*c);
    if (br.at(start - 1) == '\n') --start;
    while (start > 0 && br.at(start - 1) != '\n') --start;
  }
  seek(*c, start);
  c->last = Op::None;
  c->tail = true;
  if (c->rec > 0) --c->rec;
}

void flush(int unit) {
  if (Conn* c = find(unit)) flush_checked(unit, *c);
}

void line_buffered(int unit) {
  Conn* c = find(unit);
  if (c && c->kind == Kind::File) setvbuf(c->fp, c->buf.get(), _IOLBF, kBufferBytes);
}

void set_screen_line_buffered() { setvbuf(stdout, nullptr, _IOLBF, BUFSIZ); }

void set_scratch(int unit) {
  if (Conn* c = find(unit); c && c->kind == Kind::File) c->scratch = true;
}

void close_files() {
  std::vector<int> units;
  for (const auto& [unit, c] : table)
    if (c->kind == Kind::File && unit != LOG) units.push_back(unit);
  std::sort(units.begin(), units.end());
  units.push_back(LOG);
  for (int unit : units)
    close(unit, table.count(unit) && table[unit]->scratch ? Disp::Delete : Disp::Keep);
  flush(SCREEN);
}

bool close_all() {
  bool ok = true;
  for (auto it = table.begin(); it != table.end();) {
    Conn& c = *it->second;
    if (c.kind != Kind::File) {
      if (int e = flush_conn(c); e != 0) {
        std::fprintf(stderr, "Cannot write %s: %s\n", c.name.c_str(), std::strerror(e));
        ok = false;
      }
      ++it;
      continue;
    }
    if (!c.temp.empty() || c.scratch) {
      discard_file(c);
      if (c.scratch) remove_entry(c);
    } else if (int e = close_file(c); e != 0) {
      std::fprintf(stderr, "Cannot write the file \"%s\" (unit %d): %s\n", c.name.c_str(),
                   it->first, write_error_text(e).c_str());
      ok = false;
    }
    it = table.erase(it);
  }
  if (fflush(stdout) != 0) ok = false;
  return ok;
}

void reset() {
  for (auto& [unit, c] : table) {
    if (c->temp.empty()) {
      close_file(*c);
    } else {
      discard_file(*c);
    }
  }
  table.clear();
  fflush(stdout);
  next_unit = 0;
  last_error.clear();
  created.clear();
  kept.clear();
  keep_created = false;
}

// The formatted unit readied for a write; null for the screen after a failed
// write (its output is dropped).
static Conn* formatted_for_write(int unit) {
  Conn& c = need(unit, "Write to");
  if (c.broken) return nullptr;
  need_form(unit, c, Form::Formatted);
  begin_write(unit, c);
  return &c;
}

void write_line(int unit, std::string_view record) {
  Conn* cp = formatted_for_write(unit);
  if (!cp) return;
  Conn& c = *cp;
  if (c.kind == Kind::Memory) {
    c.mem.append(record);
    c.mem.push_back('\n');
    c.mpos = c.mem.size();
  } else {
    put(unit, c, record.data(), record.size());
    if (putc_unlocked('\n', c.fp) == EOF) write_failed(unit, c, errno);
  }
  ++c.rec;
}

void write_lines(int unit, std::string_view text, long records) {
  Conn* cp = formatted_for_write(unit);
  if (!cp) return;
  put(unit, *cp, text.data(), text.size());
  cp->rec += records;
}

Stream begin_stream(int unit) {
  Conn& c = need(unit, "Write to");
  need_form(unit, c, Form::Formatted);
  if (c.kind != Kind::File && c.kind != Kind::Memory)
    fatal({"Unit " + std::to_string(unit) + " (" + c.name + ") cannot be written from a thread"});
  begin_write(unit, c);
  return Stream{&c};
}

void stream_lines(Stream& s, std::string_view text, long records) {
  Conn& c = *static_cast<Conn*>(s.conn);
  s.records += records;
  if (s.error != 0 || text.empty()) return;
  if (c.kind == Kind::Memory) {
    c.mem.append(text);
    c.mpos = c.mem.size();
  } else if (fwrite_unlocked(text.data(), 1, text.size(), c.fp) != text.size()) {
    s.error = errno != 0 ? errno : EIO;
  }
}

void stream_start_writeback(Stream& s) {
  Conn& c = *static_cast<Conn*>(s.conn);
  if (c.kind != Kind::File || s.error != 0) return;
  if (fflush_unlocked(c.fp) != 0) {
    s.error = errno != 0 ? errno : EIO;
    return;
  }
  ::sync_file_range(fileno(c.fp), 0, 0, SYNC_FILE_RANGE_WRITE);  // a hint: its failure is none
}

void end_stream(int unit, Stream& s) {
  Conn& c = need(unit, "Write to");
  c.rec += s.records;
  s.records = 0;
  if (s.error != 0) write_failed(unit, c, s.error);
}

Result read_line(int unit, std::string& record) {
  Conn& c = need(unit, "Read from");
  need_form(unit, c, Form::Formatted);
  if (unit == 5) flush(SCREEN);
  begin_read(unit, c);
  record.clear();
  if (c.kind == Kind::Memory) {
    if (c.mpos >= c.mem.size()) {
      c.eof = true;
      return Result::End;
    }
    std::size_t e = c.mem.find('\n', c.mpos);
    std::size_t stop = e == std::string::npos ? c.mem.size() : e;
    record.assign(c.mem, c.mpos, stop - c.mpos);
    c.mpos = e == std::string::npos ? stop : e + 1;
  } else {
    ssize_t n = getline(&c.line, &c.linecap, c.fp);
    if (n < 0) {
      if (ferror(c.fp)) {
        clearerr(c.fp);
        return Result::Error;
      }
      clearerr(c.fp);  // a later write or a terminal may still add lines
      c.eof = true;
      return Result::End;
    }
    if (n > 0 && c.line[n - 1] == '\n') --n;
    record.assign(c.line, static_cast<std::size_t>(n));
  }
  if (!record.empty() && record.back() == '\r') record.pop_back();
  for (char& ch : record)
    if (ch == '\t') ch = ' ';
  ++c.rec;
  return Result::Ok;
}

void write_record(int unit, const void* data, std::size_t bytes) {
  Conn& c = need(unit, "Write to");
  need_form(unit, c, Form::Unformatted);
  if (bytes > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
    fatal({"Unformatted record of " + std::to_string(bytes) + " bytes is too long for " +
           describe(unit, c)});
  begin_write(unit, c);
  int32_t n = static_cast<int32_t>(bytes);
  put(unit, c, &n, 4);
  put(unit, c, data, bytes);
  put(unit, c, &n, 4);
  ++c.rec;
}

Result read_record(int unit, void* data, std::size_t capacity, std::size_t* got) {
  Conn& c = need(unit, "Read from");
  need_form(unit, c, Form::Unformatted);
  begin_read(unit, c);
  if (got) *got = 0;
  bool err = false;
  int32_t head = 0;
  std::size_t k = get(c, &head, 4, &err);
  if (err) return Result::Error;
  if (k == 0) {
    c.eof = true;
    return Result::End;
  }
  if (k < 4 || head < 0) return Result::Error;
  std::size_t len = static_cast<std::size_t>(head);
  std::size_t take = std::min(len, capacity);
  if (get(c, data, take, &err) != take || err) return Result::Error;
  if (len > take && !skip(c, len - take)) return Result::Error;
  int32_t tail = 0;
  if (get(c, &tail, 4, &err) != 4 || err || tail != head) return Result::Error;
  if (got) *got = len;
  ++c.rec;
  return Result::Ok;
}

void write_bytes(int unit, const void* data, std::size_t bytes) {
  Conn& c = need(unit, "Write to");
  need_form(unit, c, Form::Binary);
  begin_write(unit, c);
  put(unit, c, data, bytes);
}

Result read_bytes(int unit, void* data, std::size_t bytes) {
  Conn& c = need(unit, "Read from");
  need_form(unit, c, Form::Binary);
  begin_read(unit, c);
  bool err = false;
  std::size_t k = get(c, data, bytes, &err);
  if (err) return Result::Error;
  if (k < bytes) {  // the stream ends inside the item
    c.eof = true;
    return Result::End;
  }
  return Result::Ok;
}

void set_next_free(int start) { next_unit = start; }
int next_free() { return ++next_unit; }
int last_free() { return next_unit; }

}  // namespace rt::units
