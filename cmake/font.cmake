# SPDX-License-Identifier: MIT
# The console font is converted to data at build time, so the binary needs no font at run time:
# tools/fontgen reads the Terminus code page 437 PCF font of the Debian package
# xfonts-terminus-dos (SIL Open Font License) and writes the 256 glyphs as a C++ array.
# Sets ORVANE_FONT_SOURCE to the generated source.

set(ORVANE_FONT_FILE "/usr/share/fonts/X11/misc/ter-u16n_ibm437.pcf.gz"
    CACHE FILEPATH "8 x 16 code page 437 PCF font (plain or gzip-compressed) built into the program")
if(NOT EXISTS "${ORVANE_FONT_FILE}")
    message(FATAL_ERROR
        "Console font not found: ${ORVANE_FONT_FILE}\n"
        "Install the Debian package xfonts-terminus-dos (scripts/install-deps does), "
        "or point ORVANE_FONT_FILE at another 8 x 16 code page 437 PCF font.")
endif()

find_package(ZLIB REQUIRED)
add_executable(fontgen tools/fontgen.cpp)
target_link_libraries(fontgen PRIVATE ZLIB::ZLIB)

set(ORVANE_FONT_SOURCE "${CMAKE_BINARY_DIR}/generated/font_data.cpp")
add_custom_command(
    OUTPUT "${ORVANE_FONT_SOURCE}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/generated"
    COMMAND fontgen "${ORVANE_FONT_FILE}" "${ORVANE_FONT_SOURCE}"
    DEPENDS fontgen "${ORVANE_FONT_FILE}"
    COMMENT "Converting the console font ${ORVANE_FONT_FILE}"
    VERBATIM)
