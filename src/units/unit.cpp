// Units and their record writers (see unit.h).
#include "units/unit.h"

#include <utility>

Rec::~Rec() { u_.end_record(); }

Free::Free(Unit& u) : u_(u) { u_.buffer().push_back(' '); }
Free::~Free() { u_.end_record(); }

Groups::~Groups() {
  if (!ended_) end();
}
Groups& Groups::next() {
  if (in_record_ == limit_) {
    u_.end_record();
    in_record_ = 0;
  }
  ++in_record_;
  return *this;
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
  refusal_.clear();
  refused_ = false;
  written_ = 0;
}

void Unit::attach(Sink& sink, std::string name, bool console) {
  owned_.reset();
  sink_ = &sink;
  name_ = std::move(name);
  console_ = console;
  buf_.clear();
  refusal_.clear();
  refused_ = false;
  written_ = 0;
}

void Unit::line(std::string_view text) {
  buf_.append(text);
  end_record();
}

void Unit::put(std::string_view records) {
  if (records.empty()) return;
  if (sink_ == nullptr || muted_) return;
  buf_.append(records);
  if (console_ || buf_.size() >= kFlushAt) write_out();
}

void Unit::end_record() noexcept {
  buf_.push_back('\n');
  // Records for a unit that is not open go nowhere; the callers open every
  // unit they write to, so this only guards against a lost buffer.
  if (sink_ == nullptr || muted_) buf_.clear();
  else if (console_ || buf_.size() >= kFlushAt) write_out();
}

void Unit::write_out() noexcept {
  if (sink_ == nullptr || refused_) {
    buf_.clear();
    return;
  }
  bool ok = buf_.empty() || sink_->write(buf_);
  written_ += buf_.size();
  buf_.clear();
  ok = sink_->flush() && ok;
  if (!ok && !console_) note_refusal();
}

void Unit::note_refusal() noexcept {
  refused_ = true;
  std::string why = sink_->error();
  refusal_ = "Error writing file " + name_ + (why.empty() ? ": the write was refused" : ": " + why);
}

void Unit::flush() noexcept { write_out(); }

void Unit::mute(bool on) noexcept {
  // Only whole records are ever in the buffer here: what it holds belongs
  // to the time before the unit was muted.
  if (on && !muted_) write_out();
  muted_ = on;
}

void Unit::close() noexcept {
  if (sink_ == nullptr) return;
  write_out();
  if (owned_ && !owned_->close() && !refused_) note_refusal();
  sink_ = nullptr;
  owned_.reset();
}

std::string Unit::take_refusal() { return std::exchange(refusal_, std::string()); }
