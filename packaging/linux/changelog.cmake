# Writes the Debian package's changelog from NEWS.md: each entry
# "## VERSION (YYYY-MM-DD)" becomes a changelog entry of that version and
# date, its paragraphs and "- " items the entry's lines ("  " and "  * "),
# without Markdown's backquotes. NEWS.md's lines are at most 76 characters
# long, so the changelog's stay within 80.
#   cmake -DNEWS=NEWS.md -DMAINTAINER="Name <address>" -DOUTPUT=changelog -P changelog.cmake
file(STRINGS "${NEWS}" lines ENCODING UTF-8)

# The weekday of a date, as Debian's changelog (RFC 5322) gives it.
function(weekday year month day out)
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)  # Sakamoto's method; 0 is Sunday
  if(month LESS 3)
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR index "${month} - 1")
  list(GET offsets ${index} offset)
  math(EXPR number "(${year} + ${year} / 4 - ${year} / 100 + ${year} / 400 + ${offset} + ${day}) % 7")
  set(names Sun Mon Tue Wed Thu Fri Sat)
  list(GET names ${number} name)
  set(${out} ${name} PARENT_SCOPE)
endfunction()

set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(text "")
set(entry "")  # the trailer line of the entry being written
foreach(line IN LISTS lines)
  if(line MATCHES "^## ")
    if(NOT line MATCHES "^## ([0-9][0-9.]*) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
      message(FATAL_ERROR "${NEWS}: an entry's heading is \"## VERSION (YYYY-MM-DD)\", not \"${line}\"")
    endif()
    set(version ${CMAKE_MATCH_1})
    set(year ${CMAKE_MATCH_2})
    math(EXPR month "1${CMAKE_MATCH_3} - 100")  # no octal reading of 08 and 09
    math(EXPR day "1${CMAKE_MATCH_4} - 100")
    weekday(${year} ${month} ${day} name)
    math(EXPR index "${month} - 1")
    list(GET months ${index} month_name)
    if(NOT entry STREQUAL "")
      string(APPEND text "\n${entry}\n\n")
    endif()
    string(APPEND text "melotrim (${version}) unstable; urgency=medium\n\n")
    set(entry " -- ${MAINTAINER}  ${name}, ${CMAKE_MATCH_4} ${month_name} ${year} 00:00:00 +0000")
  elseif(NOT entry STREQUAL "")
    string(REPLACE "`" "" line "${line}")
    if(line MATCHES "^- ")
      string(REGEX REPLACE "^- " "  * " line "${line}")
    elseif(NOT line STREQUAL "")
      set(line "  ${line}")
    endif()
    string(APPEND text "${line}\n")
  endif()
endforeach()
if(entry STREQUAL "")
  message(FATAL_ERROR "${NEWS} holds no entry \"## VERSION (YYYY-MM-DD)\"")
endif()
# One blank line between two parts, whatever blank lines NEWS.md has there.
string(REGEX REPLACE "\n\n\n+" "\n\n" text "${text}\n${entry}\n")
file(WRITE "${OUTPUT}.new" "${text}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
