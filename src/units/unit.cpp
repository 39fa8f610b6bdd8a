// Units and their record writers (see unit.h).
#include "units/unit.h"

#include <algorithm>
#include <charconv>
#include <exception>

#include "units/fields.h"
#include "units/stop.h"

namespace {
// Width of a stored label such as the noise model's name.
constexpr size_t kLabelWidth = 25;

// Ends the record of a writer that goes out of scope. While an exception
// unwinds the stack (a refused write of an earlier record, or a failure
// while the fields were computed) the record is only closed in the buffer
// and goes out with the next flush: a second refused write thrown from a
// destructor now would end the program through std::terminate.
void end_in_destructor(Unit& u) {
  if (std::uncaught_exceptions() > 0)
    u.buffer().push_back('\n');
  else
    u.end_record();
}
}  // namespace

Rec::Rec(Unit& u) : u_(u) {}
Rec::~Rec() noexcept(false) { end_in_destructor(u_); }

Rec& Rec::x(int n) {
  put_blanks(u_.buffer(), n);
  return *this;
}
Rec& Rec::a(std::string_view text) {
  u_.buffer().append(text);
  return *this;
}
Rec& Rec::c(char ch, int n) {
  if (n > 0) u_.buffer().append(static_cast<size_t>(n), ch);
  return *this;
}
Rec& Rec::i(long long v, int w) {
  put_i(u_.buffer(), v, w);
  return *this;
}
Rec& Rec::f(double v, int w, int d) {
  put_f(u_.buffer(), v, w, d);
  return *this;
}
Rec& Rec::g(double v, int w, int d) {
  put_g(u_.buffer(), v, w, d);
  return *this;
}
Rec& Rec::label(std::string_view text) {
  std::string& b = u_.buffer();
  size_t n = std::min(text.size(), kLabelWidth);
  b.append(text.substr(0, n));
  b.append(kLabelWidth - n, ' ');
  return *this;
}

Free::Free(Unit& u) : u_(u) { u_.buffer().push_back(' '); }
Free::~Free() noexcept(false) { end_in_destructor(u_); }

void Free::before_number() {
  if (after_text_) u_.buffer().push_back(' ');
  after_text_ = false;
}
Free& Free::a(std::string_view text) {
  u_.buffer().append(text);
  after_text_ = true;
  return *this;
}
Free& Free::i(long long v) {
  before_number();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  u_.buffer().append(buf, r.ptr);
  return *this;
}
Free& Free::r(float v) {
  before_number();
  put_real(u_.buffer(), v);
  return *this;
}

Groups::Groups(Unit& u, int limit) : u_(u), limit_(limit) {}
Groups::~Groups() noexcept(false) {
  if (ended_) return;
  ended_ = true;
  end_in_destructor(u_);
}
std::string& Groups::next() {
  if (in_record_ == limit_) {
    u_.end_record();
    in_record_ = 0;
  }
  ++in_record_;
  return u_.buffer();
}
void Groups::end() {
  ended_ = true;
  u_.end_record();
}

void Unit::attach(std::unique_ptr<Sink> sink, std::string name, bool console) {
  owned_ = std::move(sink);
  sink_ = owned_.get();
  name_ = std::move(name);
  console_ = console;
  buf_.clear();
  buf_.reserve(kFlushAt + 4096);
}

void Unit::attach(Sink& sink, std::string name, bool console) {
  owned_.reset();
  sink_ = &sink;
  name_ = std::move(name);
  console_ = console;
  buf_.clear();
}

void Unit::line(std::string_view text) {
  buf_.append(text);
  end_record();
}

void Unit::end_record() {
  buf_.push_back('\n');
  if (sink_ == nullptr) {
    // Records for a unit that is not open go nowhere; the callers open
    // every unit they write to, so this only guards against a lost buffer.
    buf_.clear();
    return;
  }
  if (console_) {
    // A console that refuses text has nowhere to report it; the files are
    // what the program's result depends on.
    write_out();
  } else if (buf_.size() >= kFlushAt) {
    flush();
  }
}

std::string Unit::refused() const {
  std::string why = sink_ ? sink_->error() : std::string();
  return "Error writing file " + name_ + (why.empty() ? ": the write was refused" : ": " + why);
}

bool Unit::write_out() {
  if (sink_ == nullptr) {
    buf_.clear();
    return true;
  }
  bool ok = buf_.empty() || sink_->write(buf_);
  buf_.clear();
  return sink_->flush() && ok;
}

void Unit::flush() {
  if (write_out()) return;
  // Detach the file so that the stop does not report it a second time.
  std::string message = refused();
  if (owned_) owned_->close();
  sink_ = nullptr;
  owned_.reset();
  throw Stop{1, message};
}

void Unit::close() {
  if (sink_ == nullptr) return;
  std::string message;
  if (!close_quietly(message)) throw Stop{1, message};
}

bool Unit::close_quietly(std::string& message) {
  if (sink_ == nullptr) return true;
  bool ok = write_out();
  if (owned_) ok = sink_->close() && ok;
  if (!ok) message = refused();
  sink_ = nullptr;
  owned_.reset();
  return ok;
}
