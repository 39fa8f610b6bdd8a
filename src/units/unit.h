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
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "units/platform.h"

class Unit;

// Fixed-layout record: fields appended left to right.
class Rec {
 public:
  explicit Rec(Unit& u);
  Rec(const Rec&) = delete;
  Rec& operator=(const Rec&) = delete;
  ~Rec() noexcept(false);

  Rec& x(int n);                           // n blanks
  Rec& a(std::string_view text);           // text, exactly
  Rec& c(char ch, int n);                  // n copies of a character (rules)
  Rec& i(long long v, int w);              // integer w
  Rec& f(double v, int w, int d);          // fixed w.d
  Rec& g(double v, int w, int d);          // general w.d
  Rec& label(std::string_view text);       // label 25: padded or cut to 25

 private:
  Unit& u_;
};

// Free-format record: begins with one blank; a text is copied as it is; a
// number is preceded by one blank when it follows a text.
class Free {
 public:
  explicit Free(Unit& u);
  Free(const Free&) = delete;
  Free& operator=(const Free&) = delete;
  ~Free() noexcept(false);

  Free& a(std::string_view text);
  Free& i(long long v);
  Free& r(float v);    // nine significant digits

 private:
  void before_number();
  Unit& u_;
  bool after_text_ = false;
};

// Group list with a limit: next() starts a group, opening a new record when
// the current one holds `limit` groups. A list with no group is one empty
// record; nothing is written after the last group's own fields.
class Groups {
 public:
  Groups(Unit& u, int limit);
  ~Groups() noexcept(false);
  Groups(const Groups&) = delete;
  Groups& operator=(const Groups&) = delete;
  std::string& next();      // the buffer to append the group's fields to
  void end();               // ends the last record (also done by the destructor)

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

  Rec rec() { return Rec(*this); }
  Free free() { return Free(*this); }
  void empty() { end_record(); }            // empty record
  void line(std::string_view text);         // whole record of text

  // Write the buffered records out. A refused write throws Stop with a
  // message naming the file.
  void flush();
  // Flush and detach; a unit that is not open is left alone.
  void close();
  // Close without throwing; returns false and sets `message` when the last
  // write was refused (used while the program is already stopping).
  bool close_quietly(std::string& message);

  std::string& buffer() { return buf_; }
  void end_record();

 private:
  // Flush threshold for file units, so that a long listing does not grow
  // the buffer without bound.
  static constexpr size_t kFlushAt = 1 << 16;
  bool write_out();
  std::string refused() const;

  std::string buf_;
  std::unique_ptr<Sink> owned_;
  Sink* sink_ = nullptr;
  std::string name_;
  bool console_ = false;
};
