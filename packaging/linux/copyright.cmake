# Writes the Debian package's copyright file, in Debian's machine-readable
# format, from the licence at the checkout's root (LICENSE, the MIT License,
# which Debian names Expat): its copyright line and its text.
#   cmake -DLICENSE=LICENSE -DCONTACT="Name <address>" -DHOMEPAGE=https://... -DOUTPUT=copyright -P copyright.cmake
file(READ "${LICENSE}" licence)
string(REPLACE "\r\n" "\n" licence "${licence}")
if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(Permission is hereby granted[^\n]*\n.*)$")
  message(FATAL_ERROR "${LICENSE} holds no MIT License: a line \"Copyright (c) YEAR HOLDER\", then its text")
endif()
set(holder "${CMAKE_MATCH_1}")
set(text "${CMAKE_MATCH_2}")
# A field's text goes on lines indented by one space, an empty line as " .".
string(REGEX REPLACE "\n+$" "" text "${text}")
string(REPLACE "\n" "\n " text "${text}")
string(REPLACE "\n \n" "\n .\n" text "${text}")
file(WRITE "${OUTPUT}.new" "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Melotrim
Upstream-Contact: ${CONTACT}
Source: ${HOMEPAGE}

Files: *
Copyright: ${holder}
License: Expat
 ${text}
")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
