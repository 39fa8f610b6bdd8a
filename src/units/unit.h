// Unit: one numbered output of the program (a file or a console stream) and
// the record writers that fill it.
//
// Unit numbers: 0 standard error, 2 AR.data, 3 ARfit.out, 4 Forecast.out,
// 6 standard output, 7 Sim.log. Routines that write take the Unit they write
// to as an argument.
//
// A record is built in the unit's buffer and ended as one line:
//     u.rec().x(7).a("AR(").i(p, 2).a(") Model with no Trend");
// ends the record when the full expression ends. A free-format record:
//     u.free().a("Error in ols ").i(ier);
// File units keep their records in memory until flush(); console units write
// every record at once, so that standard output and standard error keep
// their order on a terminal.
//
// Refused writes: writing never throws. A file unit keeps the first write
// the system refused (refusal()) and drops everything written after it; the
// driver turns that into the stop naming the file after the run (or at the
// final close). A console that refuses text has nowhere to report it: the
// text is lost and nothing is kept.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "units/platform.h"
#include "units/record.h"

class Unit;

// Fixed-layout record: fields appended left to right (see units/record.h).
class Rec : public Fields<Rec> {
 public:
  explicit Rec(Unit& u) : u_(u) {}
  Rec(const Rec&) = delete;
  Rec& operator=(const Rec&) = delete;
  ~Rec();
  std::string& text();

 private:
  Unit& u_;
};

// Free-format record: begins with one blank; a text is copied as it is; a
// number is preceded by one blank when it follows a text.
class Free : public FreeFields<Free> {
 public:
  explicit Free(Unit& u);
  Free(const Free&) = delete;
  Free& operator=(const Free&) = delete;
  ~Free();
  std::string& text();

 private:
  Unit& u_;
};

// Group list with a limit: next() starts a group, opening a new record when
// the current one holds `limit` groups; the group's fields follow:
//     g.next().i(k, 3).a(" - ").f(amp, 8, 3).x(2);
// A list with no group is one empty record; nothing is written after the
// last group's own fields.
class Groups : public Fields<Groups> {
 public:
  Groups(Unit& u, int limit) : u_(u), limit_(limit) {}
  ~Groups();
  Groups(const Groups&) = delete;
  Groups& operator=(const Groups&) = delete;
  Groups& next();
  void end();               // ends the last record (also done by the destructor)
  std::string& text();

 private:
  Unit& u_;
  int limit_;
  int in_record_ = 0;
  bool ended_ = false;
};

class Unit {
 public:
  Unit() = default;
  Unit(const Unit&) = delete;
  Unit& operator=(const Unit&) = delete;

  // Attach a sink; `console` units write every record at once.
  void attach(std::unique_ptr<Sink> sink, std::string name, bool console = false);
  void attach(Sink& sink, std::string name, bool console = true);
  bool is_open() const { return sink_ != nullptr; }
  const std::string& name() const { return name_; }
  bool is_console() const { return console_; }

  Rec rec() { return Rec(*this); }
  Free free() { return Free(*this); }
  void empty() { end_record(); }            // empty record
  void line(std::string_view text);         // whole record of text
  // Records already made elsewhere, each ending with its newline (the text
  // another unit of the same kind wrote: a worker's, a part's).
  void put(std::string_view records);

  // A muted unit drops its records (it writes out what it held first);
  // stop() unmutes the units its message goes to.
  void mute(bool on) noexcept;
  bool muted() const { return muted_; }
  // Write the buffered records out.
  void flush() noexcept;
  // Bytes handed to the sink since it was attached, plus `from` of
  // written_from (a file reopened to go on after its first bytes).
  std::uint64_t written() const { return written_; }
  void written_from(std::uint64_t from) { written_ = from; }
  // Bytes of records made so far: those handed to the sink and those
  // still held (a reader that compares it before and after a step knows
  // whether the step wrote anything).
  std::uint64_t produced() const { return written_ + buf_.size(); }
  // Flush and detach; a unit that is not open is left alone.
  void close() noexcept;

  // The first refused write of this file as the message that names it
  // ("Error writing file Sim.log: No space left on device"), given once:
  // later calls return "" so that the stop reports it only once. Empty when
  // every write went out.
  std::string take_refusal();

 private:
  // The record writers build their record in the buffer and end it.
  friend class Rec;
  friend class Free;
  friend class Groups;
  std::string& buffer() { return buf_; }
  void end_record() noexcept;

  // Flush threshold for file units, so that a long listing does not grow
  // the buffer without bound.
  static constexpr size_t kFlushAt = 1 << 16;
  void write_out() noexcept;
  // Keeps the refused write as the message naming the file.
  void note_refusal() noexcept;

  std::string buf_;
  std::unique_ptr<Sink> owned_;
  Sink* sink_ = nullptr;
  std::string name_;
  bool console_ = false;
  std::string refusal_;       // the first refused write, until taken
  bool refused_ = false;      // output is dropped from the first refusal on
  bool muted_ = false;        // records are dropped (see mute)
  std::uint64_t written_ = 0; // see written()
};

// Every field of a record reaches the unit's buffer through these, so they
// are inline.
inline std::string& Rec::text() { return u_.buffer(); }
inline std::string& Free::text() { return u_.buffer(); }
inline std::string& Groups::text() { return u_.buffer(); }
