// SPDX-License-Identifier: MIT
// How much more memory the process may take before the system refuses it or ends the process:
// for work that grows as it goes (a reference orbit of billions of iterations) and would
// otherwise touch page after page until the system's out-of-memory killer stops it, with
// nothing said. On Linux an allocation seldom fails at the moment it is made; the pages fail
// later, when first written.
#pragma once

#include <cstdint>

namespace orvane {

// Bytes the process may still take: the least of what its address-space and data limits leave
// (setrlimit), what its control group's memory limit leaves, and the memory the system has
// available (free and reclaimable, with free swap). UINT64_MAX where none of these is known.
std::uint64_t MemoryLeft();

}  // namespace orvane
