// The exception boundary: where code that may raise is called from a caller that must never
// see an exception (a COM method, an exported function, a callback from the runtime).
#pragma once
#include <utility>

// Returns what body returns. When an exception escapes it, onFailure runs inside the catch
// block (it may look at the exception with `throw;`) and its result is returned instead;
// onFailure itself must not raise.
template <typename Body, typename OnFailure>
auto Guarded(Body&& body, OnFailure&& onFailure) noexcept -> decltype(body()) {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    return std::forward<OnFailure>(onFailure)();
  }
}

// An onFailure for Guarded that answers a fixed value.
template <typename T>
auto Answer(T value) noexcept {
  return [value]() noexcept { return value; };
}
