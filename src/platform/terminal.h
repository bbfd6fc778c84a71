// The terminal the program was started from, as the console of both backends: one key read
// without waiting for a whole line.
#pragma once

namespace orvane {

// Waits for one byte typed on standard input, the terminal in single-key mode without echo for
// the time of the wait when it is a terminal. Returns the byte, or -1 at the end of input.
int ReadTerminalKey();

}  // namespace orvane
