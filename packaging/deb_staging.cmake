# SPDX-License-Identifier: MIT
# Run by CPack on the staged files of the Debian package, before they are packed: compresses
# the man page and the changelog as Debian wants them (gzip -9n: no name, no time stamp, so the
# package is the same from the same build).
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.6")
file(GLOB_RECURSE changelogs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/changelog")
foreach(file ${pages} ${changelogs})
    execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cannot compress ${file}")
    endif()
endforeach()
