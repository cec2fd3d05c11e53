# Writes the notice that goes beside the program for the fonts compiled into it: for each font
# a heading, then the copyright and license file of the Debian package it comes from.
# Usage: cmake -DOUT=fonts-license.txt -DFILES="heading=path|heading=path" -P font_license.cmake
include(${CMAKE_CURRENT_LIST_DIR}/named_files.cmake)
named_files("${FILES}" entries)
set(body "The window of this program carries these fonts inside it, as the fallback for the system's\nfonts. Their copyright and license follow, as their Debian packages give them.\n")
foreach(entry ${entries})
  split_named("${entry}" heading f)
  file(READ ${f} text)
  string(APPEND body "\n======== ${heading} ========\n\n${text}")
endforeach()
file(WRITE ${OUT}.part "${body}")
file(RENAME ${OUT}.part ${OUT})
