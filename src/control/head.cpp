// The closing block (see head.h).
#include "control/head.h"

namespace {

constexpr float kDay = 86400.0f;         // seconds in a day
constexpr float kPerMinute = 0.016666668f;  // 1/60 in single precision
constexpr float kPerHour = 0.00027777778f;  // 1/3600 in single precision

constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void two_digits(std::string& s, int v) {
  s.push_back(static_cast<char>('0' + v / 10 % 10));
  s.push_back(static_cast<char>('0' + v % 10));
}

// "Tue Dec 15 09:05:03 2026": English names whatever the locale.
std::string date_text(const std::tm& tm) {
  std::string s;
  s += kWeekdays[(tm.tm_wday % 7 + 7) % 7];
  s += ' ';
  s += kMonths[(tm.tm_mon % 12 + 12) % 12];
  s += ' ';
  two_digits(s, tm.tm_mday);
  s += ' ';
  two_digits(s, tm.tm_hour);
  s += ':';
  two_digits(s, tm.tm_min);
  s += ':';
  two_digits(s, tm.tm_sec);
  s += ' ';
  s += std::to_string(tm.tm_year + 1900);
  return s;
}

}  // namespace

void head(Io& io, int month, int day, int year, float start, float& elapsed, Unit& u) {
  u.rec().a(" Version ").i(month, 2).a("-").i(day, 2).a("-").i(year, 4);
  u.rec().a(" Date & Time ").a(date_text(io.plat.local_time()));

  float now = static_cast<float>(io.plat.cpu_seconds());
  elapsed = now - start;
  if (elapsed < 0) elapsed += kDay;
  if (elapsed < 60) {
    u.rec().a(" Elapsed time = ").f(elapsed, 9, 2).a("  secs");
    io.u6.rec().a(" Elapsed time = ").f(elapsed, 9, 2).a(" secs");
  } else if (elapsed < 3600) {
    float minutes = elapsed * kPerMinute;
    u.rec().a(" Elapsed time = ").f(minutes, 9, 2).a(" minutes");
    io.u6.empty();
    io.u6.rec().a(" Elapsed time = ").f(minutes, 9, 2).a(" minutes");
  } else {
    float hours = elapsed * kPerHour;
    u.rec().a(" Elapsed time = ").f(hours, 9, 2).a(" hours");
    io.u6.empty();
    io.u6.rec().a(" Elapsed time = ").f(hours, 9, 2).a(" hours");
  }
}
