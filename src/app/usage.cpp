// SPDX-License-Identifier: MIT
// The usage text of --help: the two forms, one line per option, where files go, the keys at a
// glance and where the rest is written down.
#include "app/usage.h"

namespace orvane {

// One text; its length is the help's.
// NOLINTNEXTLINE(readability-function-size)
std::string_view UsageText() {
    return R"(Usage: orvane [OPTION...] [FILE]  the explorer in a window, with FILE open: an
                       image file (a partial picture resumes) or an Orvane PNG;
                       FILE, like every file name of the command line, is
                       c:\NAME.ORV as the dialogues take it, or a path
       orvane --headless [OPTION...] [FILE]
                       the same program on an in-memory screen, keys from a
                       script, what it shows written at the end
       orvane --render OUT.png --size N (--from FILE | --picture ...) [OPTION...]
                       a picture of N x N samples as a PNG, computed as the
                       program would with PIXS N
       orvane --render OUT.png --deep TEXT|FILE --size WxH [OPTION...]
                       a deep picture at any zoom (RE,IM,ZOOM,ITER)
       orvane --recolour DATA.exr [OPTION...] OUT.png
                       a deep picture's data file (--data) coloured again,
                       without calculating
       orvane --movie PLAN.toml OUT.mp4 [OPTION...]
                       a zoom movie from a plan (see Movie options)
       orvane --print-picture FILE
                       the picture text of an image file or an Orvane PNG
       orvane --print-deep FILE
                       the deep text of a location file or a deep PNG
       orvane --thumbnail FILE OUT.png SIZE
                       the file's picture as a PNG of SIZE x SIZE (as --render)
       orvane --help | --version

Window options: --picture, --threads, --vector-width and --deep as below. A
  value may also be joined to its option with = (--threads=4).

Headless options:
  --keys SCRIPT            the key script: characters as typed, <ret> <bs>
                           <esc> <tab> <sp> <lt> <up> <down> <left> <right>
                           <home> <end> <pgup> <pgdn> <ins> <del>
                           <f1>..<f10> <code N>, and <after N> before a key;
                           the deep view's <f12> <shift-bs> <wheel-up X Y>
                           <wheel-down X Y> <drag X1 Y1 X2 Y2> <dblclick X Y>
                           <rclick X Y> <move X Y> <keyup C> (pixels from the
                           view's top left)
  --keys-file FILE         the key script from a file (newlines ignored)
  --screenshot FILE        at the end, the 640 x 480 screen as an indexed PNG
  --text FILE              at the end, the 30 text rows of 80 cells, UTF-8
  --text-colours FILE      at the end, each cell's text colour in hex digits
  --state FILE             at the end, parameters, state and flags as JSON
  --iter FILE              at the end, the iteration buffer bytes, when held
  --fail-alloc LIST        these allocation attempts fail (1-based, comma list)
  --fail-open LIST         these file opens fail
  --disk-full-after BYTES  writes fail as on a full disk after BYTES bytes
  --clock 'YYYY-MM-DD HH:MM:SS'
                           the local date and time the program sees
  --threads N              N threads calculate (default: one per processor)
  --vector-width W         the inner loops' instructions: SSE2, AVX2, AVX-512 or
                           scalar (default: the widest the processor has)
  --fail-graphics-from N   the N-th switch to graphics fails (tests)
  --picture SET,CALC,ULCX,ULCY,SQSW,PIXS,ITER[,COMP,CMOD,CONX,CONY]
                           start from this picture (what --print-picture
                           prints; COMP, CMOD, CONX, CONY default 4,16,-1.3,0)
  --deep TEXT|FILE         start in the deep view at this deep text
                           (RE,IM,ZOOM,ITER), or the one a file holds
  --view-size WxH          the deep view's size (default 1280x720)
  --view-text FILE         at the end, the deep view's deep text
  --view-counts FILE       at the end, its counts (32-bit, little-endian)
  --pause-at POINT --pause-file FILE
                           at POINT, create FILE and wait until it is removed
                           (tests: spill-written, commit-synced, commit-named,
                           commit-renamed, snapshot-written, load-header-read)

Render options:
  --render OUT.png         the PNG to write (through a temporary file)
  --size N                 samples per side, 20 to 32768
  --from FILE              the picture of an Orvane image file (c:\NAME.ORV or
                           a path), complete or not, or of an Orvane PNG
  --picture SET,CALC,ULCX,ULCY,SQSW,PIXS,ITER[,COMP,CMOD,CONX,CONY]
                           or this picture (PIXS unused)
  --comp N, --cmod N, --conx X, --cony Y
                           with --picture: these parameters changed
  --threads N              N threads calculate (default: one per processor)
  --progress, --no-progress
                           the progress line on standard error, or none
                           (default: only on a terminal)
  --disk-full-after BYTES, --fail-open LIST, --fail-alloc LIST,
  --pause-at POINT --pause-file FILE
                           as above (tests; the deep phases' points are
                           deep-reference, deep-table, deep-pixels)
  --deep TEXT|FILE         a deep picture instead: RE,IM,ZOOM,ITER[,key=value...]
                           or a file holding one, a location file (Re: Im:
                           Zoom: Iterations: lines) or a deep picture's PNG
  --size WxH               with --deep: width and height, 1 to 32768 each
  --counts FILE            with --deep: the counts too, 32-bit little-endian
  --vector-width W         with --deep: the pixels' loop, as above
  --data FILE.exr          with --deep: the data too: N, NF, T as OpenEXR
  --distance               with --data: the distance estimate too (DEX, DEY)

Colour options (--render, --recolour); a deep picture's text keeps them as
  its options (colour=, palette=, palette-offset=, palette-density=,
  interior=), so that a link or --print-deep brings the same colours back:
  --colour MODE            screen (the default: the screen's 16 colours by
                           count), smooth (the palette at the continuous
                           count), histogram (the palette spread by the share
                           of smaller counts), distance (smooth, darkened
                           near the set); smooth and distance need --deep
  --palette P              a palette file (.map, .gpl, .ugr, .kfr Colors:),
                           a built-in (vga, grey, fire, ocean, rainbow) or
                           colours inline (000000.ff8000.ffffff); a file's
                           colours go into the text inline
  --palette-offset X       palette entries the colours are moved by
  --palette-density X      palette entries per count (histogram: times the
                           palette's length over all counts); default 1
  --interior RRGGBB        the colour of the set itself (default 000000)
  --png16                  16 bits a channel (RGB); else 8, and the screen's
                           colouring stays the indexed PNG
Movie options (--movie PLAN.toml OUT.mp4): the plan is TOML with end (a deep
  text or a location file beside the plan), start_zoom, size ("WxH", even),
  fps, seconds_per_doubling, encoder ("h264" or "av1"), quality and the
  colour options (colour, palette, palette-offset, palette-density,
  interior); ffmpeg encodes the video:
  --work DIR               the keyframes' folder (default OUT.mp4.frames)
  --keyframes START:COUNT  render only these keyframes into the folder and end
  --assemble               only make the video from a complete folder
  --print-keyframes        print how many keyframes the plan has and end
  --threads N, --vector-width W, --progress, --no-progress as for --render
Other options:
  --help, -h               this text
  --version, -v, -V        the version

Keys: A alter mode (Up/Down item, Left/Right change, H help, Return calculate),
  M options menu (S save, L load, D shell, Z zoom, R reset), H help,
  Q quit (Q again ends). The window's own keys: Alt+Return or F11 fullscreen,
  Ctrl+F5 or Print Screen screenshot, F12 the deep view.

The deep view (F12, or --deep): the program's picture at any depth over the
  whole window. Wheel zoom by 2 about the pointer, drag pan, double-click zoom
  in by 4, right-click zoom out by 4, arrows pan, + - zoom, Page Up/Down
  iterations, I automatic iterations, C colouring, P palette, Backspace back
  (Shift+Backspace forward), S save a PNG, Ctrl+C copy and Ctrl+V paste the
  deep text, N nearest minibrot, J and O held the Julia set and the orbit of
  the point under the pointer, H keys; F12 or Escape back to the program.

Files: names are typed DOS style; a drive X: is ~/.local/share/orvane/drive_x
  ($XDG_DATA_HOME/orvane/drive_x); screenshots go to $XDG_PICTURES_DIR/Orvane
  (~/Pictures/Orvane); the window's size is kept in
  ~/.config/orvane/window.conf ($XDG_CONFIG_HOME/orvane/window.conf).

Every PNG Orvane writes names its picture in a text chunk "Orvane picture" (a
  deep picture's: "Orvane deep picture").

Exit status: 0, or 2 for a bad option or key script, a bad palette file, or a
  bad deep text or deep file; 1 when FILE cannot be opened or is not a picture,
  or a render's file cannot be read or written; 130 when Ctrl+C stops a render.
More: man orvane, and the README in share/doc/orvane/ where Orvane is installed
  (/usr/share/doc/orvane/README.md for the Debian package).
)";
}

std::string_view VersionText() {
    return "orvane " ORVANE_VERSION "\n";
}

}  // namespace orvane
