// SPDX-License-Identifier: MIT
// The page around the program, as the web backend reaches it: small JavaScript functions
// (EM_JS) for the canvas, the sound, the console lines over the canvas and the page's hooks (the
// storage's steps are in web_storage.h). Each is one short step; the page's own script
// (web/orvane-page.js) holds everything that does not need the program.
#pragma once

#include <cstdint>
#include <string_view>

namespace orvane::web {

// The threaded build (shared memory, -pthread) runs the program on a worker of its own
// (web_page_threads.cpp): it may block there, and the page's thread only draws and passes keys.
// The one-thread build runs it on the page's thread and gives that back while it waits
// (web_page.cpp, Asyncify).
#ifdef __EMSCRIPTEN_PTHREADS__
inline constexpr bool kProgramOnWorker = true;
#else
inline constexpr bool kProgramOnWorker = false;
#endif

// Draws rows first .. first + rows - 1 of 640 x 480 RGBA pixels into the canvas.
void PutCanvas(const std::uint32_t* rgba, int first, int rows);
// Lets the browser run its own work (events, painting) and comes back soon after.
void YieldToBrowser();
// Sleeps until WakeProgram is called (by a key). The one-thread build only.
void WaitForWake();
// Called on the page's thread for every key event that gave the program keys.
void WakeProgram();
// The program on its worker is about to wait for a key, having seen `presses` key events: the
// page counts it as waiting unless more came meanwhile. The threaded build only.
void ReportWaiting(unsigned presses);
// Milliseconds from an arbitrary start, as the browser's performance clock gives them.
double NowMs();
// Makes the sound possible: browsers allow it only from inside a user's key or click.
void UnlockAudio();
// A short beep, when sound is possible.
void Beep();
// Appends text to the console shown over the canvas (and to the browser's console).
void AppendConsole(std::string_view text);
// Takes the console's text away from over the canvas.
void ClearConsole();
// Writes a line to the browser's developer console.
void LogDiagnostic(std::string_view line);
// Tells the page that the program ended with `code`.
void PageEnded(int code);
// The fixed clock the page's test hook asked for, "YYYY-MM-DD HH:MM:SS" in `out`, or false.
bool FixedClock(char* out, int size);
// Tells the page the picture text of what the image area shows (its address holds it).
void ShowingPicture(std::string_view text);

}  // namespace orvane::web
