// SPDX-License-Identifier: MIT
// Emscripten 3.1.6 (Debian's) ships libc++ 13, which lacks C++20's std::bit_cast. The web build
// includes this before every file so that the program's sources build unchanged; newer
// toolchains have their own and skip it. Not for the native build.
#pragma once

#include <cstddef>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From), "bit_cast needs types of one size");
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
