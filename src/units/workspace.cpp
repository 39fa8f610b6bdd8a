// The work-space seam (see workspace.h).
#include "units/workspace.h"

namespace {
thread_local RefuseWork* active = nullptr;
}  // namespace

RefuseWork::RefuseWork(int count) : left_(count), outer_(active) { active = this; }
RefuseWork::~RefuseWork() { active = outer_; }

bool work_refused() noexcept {
  if (active == nullptr || active->left_ <= 0) return false;
  --active->left_;
  return true;
}
