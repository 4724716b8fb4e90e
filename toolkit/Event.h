// Single-slot events: a slot holds at most one handler, bound to an object and one of its
// methods. Calling an empty slot does nothing.
#pragma once
#include <functional>

#include "toolkit/Object.h"

template <typename... Args>
class TEvent {
public:
  TEvent() = default;
  template <typename T>
  TEvent(T* object, void (T::*method)(Args...))
      : FObject(object), FHandler([object, method](Args... args) {
          (object->*method)(std::forward<Args>(args)...);
        }) {}

  explicit operator bool() const { return static_cast<bool>(FHandler); }
  const void* Object() const { return FObject; }

  void operator()(Args... args) const {
    if (FHandler) FHandler(std::forward<Args>(args)...);
  }

private:
  const void* FObject = nullptr;
  std::function<void(Args...)> FHandler;
};

using TNotifyEvent = TEvent<TObject*>;
