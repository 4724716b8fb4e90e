// The script half of the bindings (Prelude.js, compiled into the library): the interfaces,
// events, collections and window objects built on the native functions of Bindings.cpp.
#pragma once
#include <string_view>

namespace script {

std::string_view PreludeText();

}  // namespace script
