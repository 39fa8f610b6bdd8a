// Record builders: the fields of one record appended left to right, shared
// by the unit writers (Rec, Free and Groups in units/unit.h, which end the
// record on their unit) and by Line and FreeLine, which only build the text
// (the records of a stop message, see units/stop.h).
#pragma once

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

#include "units/fields.h"

// Width of a stored label such as the noise model's name.
constexpr std::size_t kLabelWidth = 25;

// Fixed-layout fields. Self provides `std::string& text()`, the record's
// text so far.
template <class Self>
class Fields {
 public:
  Self& x(int n) { put_blanks(out(), n); return self(); }                // n blanks
  Self& a(std::string_view text) { out().append(text); return self(); }  // text, exactly
  Self& c(char ch, int n) {                                              // n copies (rules)
    if (n > 0) out().append(static_cast<std::size_t>(n), ch);
    return self();
  }
  Self& i(long long v, int w) { put_i(out(), v, w); return self(); }          // integer w
  Self& f(double v, int w, int d) { put_f(out(), v, w, d); return self(); }   // fixed w.d
  Self& g(double v, int w, int d) { put_g(out(), v, w, d); return self(); }   // general w.d
  Self& label(std::string_view text) {                                        // label 25
    std::size_t n = std::min(text.size(), kLabelWidth);
    out().append(text.substr(0, n));
    out().append(kLabelWidth - n, ' ');
    return self();
  }

 private:
  Self& self() { return static_cast<Self&>(*this); }
  std::string& out() { return self().text(); }
};

// Free-format items: a text is copied as it is; a number is preceded by one
// blank when it follows a text. The record's leading blank is the
// builder's to write.
template <class Self>
class FreeFields {
 public:
  Self& a(std::string_view text) {
    out().append(text);
    after_text_ = true;
    return self();
  }
  Self& i(long long v) {
    before_number();
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out().append(buf, r.ptr);
    return self();
  }
  Self& r(float v) {  // nine significant digits
    before_number();
    put_real(out(), v);
    return self();
  }

 private:
  void before_number() {
    if (after_text_) out().push_back(' ');
    after_text_ = false;
  }
  Self& self() { return static_cast<Self&>(*this); }
  std::string& out() { return self().text(); }
  bool after_text_ = false;
};

// The text of one fixed-layout record:  Line().x(2).a("N = ").i(n, 9)
class Line : public Fields<Line> {
 public:
  std::string& text() { return s_; }
  operator std::string() const { return s_; }

 private:
  std::string s_;
};

// The text of one free-format record, its leading blank included:
// FreeLine().a("Sample size ").i(n).a(" < 1") is " Sample size 0 < 1".
class FreeLine : public FreeFields<FreeLine> {
 public:
  std::string& text() { return s_; }
  operator std::string() const { return s_; }

 private:
  std::string s_ = " ";
};
