# SPDX-License-Identifier: MIT
# The icons are rendered at build time by the program's own engines (packaging/icon_render.cpp
# links the core and runs it headless on the icon's picture): no image file is kept in the
# source. Sets ORVANE_ICON_SIZES and builds ${CMAKE_BINARY_DIR}/icons/SIZE/orvane.png for each.
set(ORVANE_ICON_SIZES 16 32 48 64 128 256)

add_executable(orvane-icon packaging/icon_render.cpp)
target_link_libraries(orvane-icon PRIVATE orvane_core)

set(ORVANE_ICON_FILES)
foreach(size ${ORVANE_ICON_SIZES})
    set(icon "${CMAKE_BINARY_DIR}/icons/${size}/orvane.png")
    add_custom_command(
        OUTPUT "${icon}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/icons/${size}"
        COMMAND orvane-icon ${size} "${icon}"
        DEPENDS orvane-icon
        COMMENT "Rendering the ${size} x ${size} icon"
        VERBATIM)
    list(APPEND ORVANE_ICON_FILES "${icon}")
endforeach()
add_custom_target(icons ALL DEPENDS ${ORVANE_ICON_FILES})

# The window's icon, the same picture compiled into the window module.
set(ORVANE_WINDOW_ICON_SOURCE "${CMAKE_BINARY_DIR}/generated/window_icon.cpp")
add_custom_command(
    OUTPUT "${ORVANE_WINDOW_ICON_SOURCE}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/generated"
    COMMAND orvane-icon --cpp 64 "${ORVANE_WINDOW_ICON_SOURCE}"
    DEPENDS orvane-icon
    COMMENT "Rendering the window's icon"
    VERBATIM)
target_sources(orvane_sdl_objects PRIVATE "${ORVANE_WINDOW_ICON_SOURCE}")
