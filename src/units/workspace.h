// obtain: the one way a routine asks for work space, so that a refusal is
// handled alike everywhere and a test can provoke it.
#pragma once

#include <new>

// True when the test seam refuses the current request (see RefuseWork).
bool work_refused() noexcept;

// Runs `get`, which sizes the caller's work arrays. Returns false when the
// free store refuses (std::bad_alloc, std::bad_array_new_length included)
// or the test seam refuses the request; the caller then reports its
// "Unable to allocate work space ..." message.
template <class Get>
bool obtain(Get&& get) noexcept {
  if (work_refused()) return false;
  try {
    get();
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Test seam: while an object of this class lives (on the test's thread), the
// next `count` calls of obtain are refused as if the free store were
// exhausted. The program never creates one.
class RefuseWork {
 public:
  explicit RefuseWork(int count = 1);
  ~RefuseWork();
  RefuseWork(const RefuseWork&) = delete;
  RefuseWork& operator=(const RefuseWork&) = delete;
  int left() const { return left_; }   // refusals not yet used

 private:
  friend bool work_refused() noexcept;
  int left_;
  RefuseWork* outer_;
};
