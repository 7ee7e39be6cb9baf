// Included before every source of the library in the web build: the pieces
// of the C++20 library that emscripten 3.1.6's libc++ lacks, from the
// compiler's own built-ins. Nothing here when the library has them.
#pragma once

#include <version>

#if !defined(__cpp_lib_bit_cast)
#include <type_traits>

namespace std {
template <class To, class From>
  requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
