// The unit table: unit numbers mapped to open files, with the semantics of
// Fortran sequential I/O (OPEN/CLOSE/REWIND/BACKSPACE, end of file apart from
// read errors).  Unit 5 is standard input and unit 6 standard output unless a
// test connects them elsewhere.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rt::units {

enum class Form {
  Formatted,    // text records, one per line
  Unformatted,  // records framed by int32 byte counts before and after
  Binary,       // raw byte stream, no record markers
};

enum class Status {
  Unknown,  // no status given: create if missing, else write again from the start
  New,      // must not exist
  Old,      // must exist
  Replace,  // create or truncate
  Atomic,   // written under the name + ".tmp" and renamed onto the name when
            // closed, so the name holds the old file or the new one, never a
            // part of one; a stop before the close removes the new one
};

enum class Disp { Keep, Delete };

enum class Result { Ok, End, Error };

// Opens `name` on `unit`.  An open that fails stops the run with a framed
// message naming the file.  Re-opening an open unit closes it first.
// A write, flush or close that fails (file too large, disk full, I/O error)
// stops the run with a framed message naming the file; the failed file is
// dropped from the table, and a screen that cannot be written is left out.
void open(int unit, std::string_view name, Form form = Form::Formatted,
          Status status = Status::Unknown);
// A scratch file of a fixed name that the program recognises as its own by
// its first record, `mark`: when a file of that name is there and does not
// begin with the mark, the run stops naming it (it is a user's file, which
// the run would overwrite and delete); else the file is made anew with the
// mark as its first record, which reads and rewinds then pass over.
void open_marked(int unit, std::string_view name, std::string_view mark);
// Stops the run naming `name` when a file of that name is there and `ours`
// does not recognise its first bytes (up to 512) as a file this program
// writes; `what` says what the program would do with the file.
void refuse_foreign(std::string_view name, bool (*ours)(std::string_view head),
                    std::string_view what);
// True when `head` begins with the line `first` (the rest of a file is free).
bool first_line_is(std::string_view head, std::string_view first);

// Files the run creates: until keep_created_files() (the run's steps have
// begun), a run that stops with a failure removes every file it created
// except those of set_kept units (the run log); files that were there
// before it are left alone.
void keep_created_files();
void set_kept(int unit);
// The removal itself, done by the batch frame after the units are closed.
void remove_created_files();

// Like open but reports failure instead of stopping.
bool try_open(int unit, std::string_view name, Form form = Form::Formatted,
              Status status = Status::Unknown);
// Why the last failed try_open failed (the system's error text).
std::string open_error();

// Connects a unit to an in-memory text buffer (tests, internal files).
void open_memory(int unit, std::string_view initial = {});
// The text written to an in-memory unit so far ("\n" after each record).
std::string memory_text(int unit);

bool is_open(int unit);
std::string file_name(int unit);
// Number of records read or written since the last open/rewind (1-based
// number of the record just transferred), for messages.
long record_number(int unit);
// True when the open of the unit's file created it (no file of that name
// was there before).
bool made_by_run(int unit);

void close(int unit, Disp disp = Disp::Keep);
// Closes and deletes a scratch unit if it is open (a unit number of 0 or less
// is none).
void delete_if_open(int unit);
// Closes and deletes the unit's file if this run's open created it and no
// record was written since: a run leaves no empty file of its own, and a
// file that was there before stays.
void drop_if_unwritten(int unit);
void rewind(int unit);
void backspace(int unit);
void flush(int unit);
// A file unit that is written out line by line (each record reaches the
// file as it is written); the screen is made so by set_screen_line_buffered.
void line_buffered(int unit);
void set_screen_line_buffered();
// A scratch file: close_all removes it.
void set_scratch(int unit);
// Closes every file unit as close() does, the log (unit 10) last: the end of
// a run, where a failed close stops the run.
void close_files();
// Flushes and closes every unit after a stop: atomic files not yet closed
// and scratch files are removed.  In-memory and standard units stay
// connected.  Errors go to standard error; false when there was one.
bool close_all();
// Disconnects every unit, standard ones back to stdin/stdout (tests).
void reset();

// Formatted records.  read_line returns the record without its line end (a
// trailing CR is dropped, tabs become blanks).  An unopened unit stops the run.
void write_line(int unit, std::string_view record);
// Several records at once: `text` holds `records` lines, each ended by '\n'.
void write_lines(int unit, std::string_view text, long records);

// Records written from another thread.  begin_stream (on the calling
// thread) readies a formatted unit for writing; stream_lines then writes as
// write_lines does, from any one thread at a time per stream and while no
// other call of this table runs but those of other streams, and never stops
// the run; end_stream (on the calling thread) counts the records and stops
// the run as write_lines would where a write failed.  Standard output is
// not a stream.
struct Stream {
  void* conn = nullptr;
  long records = 0;
  int error = 0;  // errno of the first failed write; later writes are dropped
};
Stream begin_stream(int unit);
void stream_lines(Stream& s, std::string_view text, long records);
// Hands what the stream holds to the system and starts writing it out, so
// that the close (the rename of an atomic file, which on some file systems
// writes out the new file first) finds little left to do; from the
// stream's thread, never stopping the run.
void stream_start_writeback(Stream& s);
void end_stream(int unit, Stream& s);
Result read_line(int unit, std::string& record);

// Unformatted records.
void write_record(int unit, const void* data, std::size_t bytes);
// Reads one record into `data`; the record's length is returned in `got`
// (bytes beyond `capacity` are skipped; a short record leaves the rest alone).
Result read_record(int unit, void* data, std::size_t capacity, std::size_t* got = nullptr);

// Binary streams.
void write_bytes(int unit, const void* data, std::size_t bytes);
Result read_bytes(int unit, void* data, std::size_t bytes);

// The next-free-unit counter: raised before each use, so the first unit
// handed out is start+1.
void set_next_free(int start);
int next_free();
int last_free();

}  // namespace rt::units
