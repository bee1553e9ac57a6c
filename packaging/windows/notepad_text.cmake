# Writes a text file of the Windows zips in the form that Windows Notepad
# opens, old versions too: CR LF line ends and, with BOM=ON, a UTF-8 byte
# order mark first (the Russian guide as readme.txt; LICENSE.txt is ASCII
# and needs none). SOURCES are joined in their order, a blank line between
# two.
#   cmake "-DSOURCES=LICENSE;runtime_notices.txt" -DOUTPUT=LICENSE.txt [-DBOM=ON] -P notepad_text.cmake
set(text "")
foreach(source IN LISTS SOURCES)
  file(READ "${source}" part)
  string(REPLACE "\r\n" "\n" part "${part}")  # a checkout with CR LF line ends already
  if(NOT text STREQUAL "")
    string(APPEND text "\n")
  endif()
  string(APPEND text "${part}")
endforeach()
string(REPLACE "\n" "\r\n" text "${text}")
if(BOM)
  string(ASCII 239 187 191 bom)
  string(PREPEND text "${bom}")
endif()
file(WRITE "${OUTPUT}.new" "${text}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
