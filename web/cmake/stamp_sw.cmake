# SPDX-License-Identifier: MIT
# Writes the service worker (web/sw.js) into the page's folder with the list of the page's files
# and a version made from their contents, so that any change of any file is a new worker and a
# new cache.  cmake -DTEMPLATE=web/sw.js -DOUTPUT=build/web/sw.js -DROOT=build/web
#       "-DFILES=index.html;orvane.js;..." -P stamp_sw.cmake
set(hashes "")
set(list "'./'")
foreach(file IN LISTS FILES)
    file(SHA256 "${ROOT}/${file}" hash)
    string(APPEND hashes "${file} ${hash}\n")
    string(APPEND list ", '${file}'")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING "${version}" 0 16 ORVANE_WEB_VERSION)
set(ORVANE_WEB_FILES "${list}")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
