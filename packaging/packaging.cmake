# The programs as Windows programs and as hardened Linux programs, and the
# packages. Included by the top-level CMakeLists.txt after the programs'
# targets.
#
# Packages: `cpack` in a build folder. Windows: a zip of the programs
# (melotrim.exe, ...), the Russian user's guide and the licence
# (melotrim-0.2-windows-x64.zip, or -x86.zip from the 32-bit build), made
# only by a Release build and the same bytes from every build of one commit,
# with the zips' checksums in SHA256SUMS beside it; and beside the zip, the
# same build's installer for one user (melotrim-0.2-windows-x64-installer.exe,
# or -x86-), which also carries the folder menu's launcher, made by makensis
# and listed in SHA256SUMS too. Linux: a .deb of the
# programs, their manual pages, the Russian user's guide, the copyright file
# and the changelog, the same bytes from every Release build of one commit.

# The programs that the packages carry, each a target of the top-level
# CMakeLists.txt. A program added to this list goes into the zips and the
# .deb; it needs its manual page, packaging/linux/PROGRAM.1, which every
# other page names under SEE ALSO (tests/package/check_manual_pages.py
# checks), and its Windows descriptions, melotrim_windows_resources() below.
set(MELOTRIM_PROGRAMS melotrim melotrim-undo melotrim-finish melotrim-preview melotrim-all melotrim-all-undo)

# --- Windows programs -------------------------------------------------------

# The Windows programs are MinGW-w64 programs: the flags below are those of
# its GCC and GNU ld, the resources are compiled by its windres, and the
# programs link its C runtime, which Windows XP has (msvcrt.dll). So a build
# for Windows is a MinGW-w64 build, and WIN32 stands for both here.
if(WIN32 AND NOT MINGW)
  message(FATAL_ERROR "The Windows programs are built with MinGW-w64 (GCC, or clang for a "
                      "*-w64-mingw32 target); this build for Windows is not.")
endif()

if(WIN32)
  # The same commit gives the same bytes wherever it is built: no checkout or
  # build folder path in the objects (the build folder's map comes last, so
  # it wins for a build folder inside the checkout), no link time in the PE
  # header. Set on the flags, which reach every target of this folder and
  # those below it, the ones made before this file too.
  string(APPEND CMAKE_CXX_FLAGS " -ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build")
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -Wl,--no-insert-timestamp")
  # The oldest Windows the programs run on, Windows XP, loads them: the PE
  # header asks for no newer system than XP (5.1), or XP x64 (5.2) for the
  # 64-bit build, whatever the linker's own default.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(melotrim_xp_minor 1)
  else()
    set(melotrim_xp_minor 2)
  endif()
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -Wl,--major-os-version,5,--minor-os-version,${melotrim_xp_minor}"
    " -Wl,--major-subsystem-version,5,--minor-subsystem-version,${melotrim_xp_minor}")
  # Only the libraries gcc itself links, in its order, the C runtime's before
  # kernel32's: CMake's default list puts kernel32 first, and the 64-bit
  # program would then take __C_specific_handler from KERNEL32.dll, where
  # no document promises it on Windows XP x64, instead of msvcrt.dll.
  set(CMAKE_CXX_STANDARD_LIBRARIES "")
endif()

# --- Linux programs ---------------------------------------------------------

if(NOT WIN32 AND NOT MELOTRIM_SANITIZE AND NOT MELOTRIM_FUZZ)
  # Hardened as Debian hardens its packages: the flags that Debian 12's
  # dpkg-buildflags gives with DEB_BUILD_MAINT_OPTIONS=hardening=+all (the
  # stack protector, format checks, checked C library calls, all relocations
  # read-only before the program starts; position-independent code is GCC's
  # own default on Debian). Its -g -O2 are not taken: the build type sets
  # the optimization, and Release has no -g, so no source path reaches the
  # programs. The checked calls need the optimizer (glibc warns without it):
  # only the optimized build types get them. -fno-ident leaves the compiler's
  # version out of the objects; the C runtime's start files bring a .comment
  # of their own, which the install strips (below). The sanitized and fuzz
  # builds are left alone: the checked calls would hide faults from
  # AddressSanitizer's own checks.
  string(APPEND CMAKE_CXX_FLAGS " -fstack-protector-strong -Wformat -Werror=format-security -Wdate-time -fno-ident")
  foreach(config RELEASE RELWITHDEBINFO MINSIZEREL)
    string(APPEND CMAKE_CXX_FLAGS_${config} " -D_FORTIFY_SOURCE=2")
  endforeach()
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -Wl,-z,relro -Wl,-z,now")
endif()

# melotrim_windows_resources(TARGET DESCRIPTION RUSSIAN_DESCRIPTION) -- gives
# the Windows program TARGET (its file named by OUTPUT_NAME, if set before
# the call, or by the target) its version information and its application
# manifest (run as invoker, the Windows versions it supports), compiled by
# windres from packaging/windows/program.rc.in and program.manifest.in. The
# version information holds two string tables, U.S. English and Russian, with
# FileDescription DESCRIPTION or RUSSIAN_DESCRIPTION, the company and the
# copyright in that language, ProductName Melotrim and the project's version:
# Explorer shows under Properties > Details the one of the user's language.
# The descriptions may be any UTF-8 text (the .rc is read as code page 65001).
set(MELOTRIM_COMPANY "Melotrim developers")
set(MELOTRIM_COMPANY_RUSSIAN "Разработчики Melotrim")
set(MELOTRIM_COPYRIGHT "Copyright (C) 2026 Melotrim developers")
set(MELOTRIM_COPYRIGHT_RUSSIAN "© Разработчики Melotrim, 2026")
# The version as four numbers, as version resources give it.
set(melotrim_version_numbers)
foreach(part MAJOR MINOR PATCH TWEAK)
  if(PROJECT_VERSION_${part} STREQUAL "")
    list(APPEND melotrim_version_numbers 0)
  else()
    list(APPEND melotrim_version_numbers ${PROJECT_VERSION_${part}})
  endif()
endforeach()
list(JOIN melotrim_version_numbers "," MELOTRIM_RC_VERSION_COMMAS)  # 0,2,0,0
list(JOIN melotrim_version_numbers "." MELOTRIM_RC_VERSION_DOTS)  # 0.2.0.0
function(melotrim_windows_resources target description russian_description)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set_property(TARGET ${target} PROPERTY MELOTRIM_WINDOWS_RESOURCES ON)
  set(MELOTRIM_RC_NAME ${name})  # InternalName and the manifest's name: the file's, without .exe
  set(MELOTRIM_RC_FILE_NAME ${name}${CMAKE_EXECUTABLE_SUFFIX})
  # Each string as an .rc string holds it: a quote doubled.
  foreach(field COMPANY COMPANY_RUSSIAN COPYRIGHT COPYRIGHT_RUSSIAN)
    string(REPLACE "\"" "\"\"" MELOTRIM_RC_${field} "${MELOTRIM_${field}}")
  endforeach()
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(MELOTRIM_RC_ARCHITECTURE x86)
  else()
    set(MELOTRIM_RC_ARCHITECTURE amd64)
  endif()

  set(MELOTRIM_RC_DESCRIPTION "${description}")
  string(REPLACE "&" "&amp;" MELOTRIM_RC_DESCRIPTION "${MELOTRIM_RC_DESCRIPTION}")
  string(REPLACE "<" "&lt;" MELOTRIM_RC_DESCRIPTION "${MELOTRIM_RC_DESCRIPTION}")
  string(REPLACE ">" "&gt;" MELOTRIM_RC_DESCRIPTION "${MELOTRIM_RC_DESCRIPTION}")
  set(manifest ${CMAKE_BINARY_DIR}/windows/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.manifest.in ${manifest} @ONLY)

  string(REPLACE "\"" "\"\"" MELOTRIM_RC_DESCRIPTION "${description}")
  string(REPLACE "\"" "\"\"" MELOTRIM_RC_DESCRIPTION_RUSSIAN "${russian_description}")
  set(MELOTRIM_RC_MANIFEST ${manifest})
  set(rc ${CMAKE_BINARY_DIR}/windows/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS ${manifest})
endfunction()

if(WIN32)
  melotrim_windows_resources(melotrim
    "Melotrim: renames karaoke MIDI files after their artist and title tags"
    "Melotrim: переименовывает MIDI-файлы караоке по тегам исполнителя и названия")
  melotrim_windows_resources(melotrim-undo
    "Melotrim undo: gives files back the names they had before the last run"
    "Melotrim: возвращает файлам имена, которые были до последнего запуска")
  melotrim_windows_resources(melotrim-finish
    "Melotrim finish: names the files a run left queued, numbered where the name is taken"
    "Melotrim: даёт имена файлам, оставленным в очереди, с номером, если имя занято")
  melotrim_windows_resources(melotrim-preview
    "Melotrim preview: shows what melotrim would do here, changing nothing"
    "Melotrim: показывает, что сделает melotrim в этой папке, ничего не меняя")
  melotrim_windows_resources(melotrim-all
    "Melotrim all: names a whole collection, melotrim and melotrim-finish in each folder below"
    "Melotrim: переименовывает всю коллекцию, melotrim и melotrim-finish в каждой папке ниже")
  melotrim_windows_resources(melotrim-all-undo
    "Melotrim all undo: takes the last melotrim-all back in every folder it walked"
    "Melotrim: отменяет последний запуск melotrim-all во всех его папках")
  foreach(program IN LISTS MELOTRIM_PROGRAMS)
    get_target_property(described ${program} MELOTRIM_WINDOWS_RESOURCES)
    if(NOT described)
      message(FATAL_ERROR "The Windows program ${program} has no version resource: "
                          "give it its descriptions with melotrim_windows_resources() in packaging/packaging.cmake.")
    endif()
  endforeach()
endif()

# --- Packages ---------------------------------------------------------------

set(CPACK_PACKAGE_NAME melotrim)
set(CPACK_PACKAGE_VENDOR "Melotrim")
set(CPACK_PACKAGE_CONTACT "Melotrim developers <melotrim@example.org>")
set(MELOTRIM_HOMEPAGE "https://melotrim.example.org/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "names karaoke MIDI files after the artist and title tags inside them")
# (No double quote in it: CPack writes it into CPackConfig.cmake as it is.)
set(CPACK_PACKAGE_DESCRIPTION [[
Melotrim renames the MIDI files copied from karaoke discs, in the folder it
is started in, to 'Artist - Title.mid', after the artist tag <S:...> and the
title tag <T:...> in the first 1024 bytes of each file. It never overwrites
a file: a file without tags, or whose new name is taken, keeps a temporary
name that the next run takes up again. Every step is reported in Russian on
the console and in a log, with the code pages of the Windows program; a
terminal gets the console's text in UTF-8.
.
melotrim-preview shows first, changing nothing, what melotrim and then
melotrim-finish would do with each file of the folder.
.
melotrim-finish gives every file that a run left queued a name: its tags'
name with the first free number, (2), (3), ..., where that is taken, or
the name it had before; it never deletes or replaces a file.
.
melotrim-undo gives the files of the last run (and of its finish) back the
names they had before, after those logs.
.
melotrim-all runs melotrim and melotrim-finish in every folder below the
one it is started in, each as if started there, after a look at every
folder, with one progress line and a table at the end; melotrim-all-undo
takes such a walk back, folder by folder, last folder first.]])

# The release: NEWS.md's top entry, "## VERSION (YYYY-MM-DD)", gives its
# date, which the Windows zips' files bear and the .deb's changelog names.
file(STRINGS ${PROJECT_SOURCE_DIR}/NEWS.md melotrim_news_top REGEX "^## " LIMIT_COUNT 1)
if(NOT melotrim_news_top MATCHES "^## [0-9.]+ \\(([0-9]+-[0-9]+-[0-9]+)\\)$")
  message(FATAL_ERROR "NEWS.md's top entry starts with \"## VERSION (YYYY-MM-DD)\", not \"${melotrim_news_top}\".")
endif()
set(MELOTRIM_RELEASE_DATE ${CMAKE_MATCH_1})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/NEWS.md)
# ... and that date's midnight (UTC) in seconds since 1970, the time of the
# .deb's files: the days before it counted as in the proleptic Gregorian
# calendar, the year taken from March on so that February ends it.
string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" _ ${MELOTRIM_RELEASE_DATE})
math(EXPR melotrim_month "1${CMAKE_MATCH_2} - 100")  # no octal reading of 08 and 09
math(EXPR melotrim_day "1${CMAKE_MATCH_3} - 100")
math(EXPR melotrim_year "${CMAKE_MATCH_1} - (14 - ${melotrim_month}) / 12")  # January and February: the year before
math(EXPR melotrim_days "${melotrim_year} * 365 + ${melotrim_year} / 4 - ${melotrim_year} / 100 + ${melotrim_year} / 400
  + (153 * ((${melotrim_month} + 9) % 12) + 2) / 5 + ${melotrim_day} - 1 - 719468")
math(EXPR MELOTRIM_RELEASE_EPOCH "${melotrim_days} * 86400")

if(WIN32)
  install(TARGETS ${MELOTRIM_PROGRAMS} RUNTIME DESTINATION .)

  # The guide and the licence as Windows Notepad opens them (CR LF line
  # ends; the guide UTF-8 with a byte order mark), made again whenever their
  # sources change: readme.txt from README.ru.md, LICENSE.txt from LICENSE
  # and the notices of the runtime libraries linked into the programs.
  set(melotrim_notepad_script ${PROJECT_SOURCE_DIR}/packaging/windows/notepad_text.cmake)
  set(melotrim_readme ${CMAKE_BINARY_DIR}/readme.txt)
  set(melotrim_license ${CMAKE_BINARY_DIR}/LICENSE.txt)
  set(melotrim_license_sources ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/packaging/windows/runtime_notices.txt)
  list(JOIN melotrim_license_sources "$<SEMICOLON>" melotrim_license_list)
  add_custom_command(OUTPUT ${melotrim_readme}
    COMMAND ${CMAKE_COMMAND} -DSOURCES=${PROJECT_SOURCE_DIR}/README.ru.md -DOUTPUT=${melotrim_readme} -DBOM=ON
      -P ${melotrim_notepad_script}
    DEPENDS ${PROJECT_SOURCE_DIR}/README.ru.md ${melotrim_notepad_script}
    COMMENT "Writing readme.txt from README.ru.md"
    VERBATIM)
  add_custom_command(OUTPUT ${melotrim_license}
    COMMAND ${CMAKE_COMMAND} -DSOURCES=${melotrim_license_list} -DOUTPUT=${melotrim_license}
      -P ${melotrim_notepad_script}
    DEPENDS ${melotrim_license_sources} ${melotrim_notepad_script}
    COMMENT "Writing LICENSE.txt from LICENSE and the runtime's notices"
    VERBATIM)
  add_custom_target(melotrim_notepad_texts ALL DEPENDS ${melotrim_readme} ${melotrim_license})
  install(FILES ${melotrim_readme} ${melotrim_license} DESTINATION .)

  # CPack's own zip carries each file's time and the order it finds them in:
  # the zip is made by make_zip.py instead, through CPack's External
  # generator, so that `cpack` still makes it, and the installer beside it.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(melotrim_machine x86)
    set(CPACK_MELOTRIM_NSIS_TARGET x86-unicode)
  else()
    set(melotrim_machine x64)
    set(CPACK_MELOTRIM_NSIS_TARGET amd64-unicode)
  endif()
  set(CPACK_PACKAGE_FILE_NAME melotrim-${PROJECT_VERSION}-windows-${melotrim_machine})

  # The installer (makensis, from Debian's nsis package), for one user:
  # melotrim-VERSION-windows-x64-installer.exe (or -x86-), made by the same
  # package script from the zip's files and the menu's launcher,
  # launcher/melotrim-menu.exe, which only the installer carries. Its
  # script, packaging/windows/installer.nsi.in, gets the version and the
  # company's texts here; the paths come when cpack runs, so that no path
  # of the build reaches the installer. (Its name holds no "setup":
  # makensis warns of such names, which Windows's installer detection
  # would elevate.)
  set(MELOTRIM_INSTALLER_NAME ${CPACK_PACKAGE_FILE_NAME}-installer)
  foreach(field COMPANY COMPANY_RUSSIAN COPYRIGHT COPYRIGHT_RUSSIAN)
    string(REPLACE "$" "$$" MELOTRIM_NSIS_${field} "${MELOTRIM_${field}}")  # an NSIS string's own escapes
    string(REPLACE "\"" "$\\\"" MELOTRIM_NSIS_${field} "${MELOTRIM_NSIS_${field}}")
  endforeach()
  set(CPACK_MELOTRIM_NSIS_SCRIPT ${CMAKE_BINARY_DIR}/windows/installer.nsi)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/installer.nsi.in ${CPACK_MELOTRIM_NSIS_SCRIPT} @ONLY)
  set(MELOTRIM_LAUNCHER_DIR ${CMAKE_BINARY_DIR}/launcher)  # where launcher/CMakeLists.txt makes it
  set(CPACK_MELOTRIM_LAUNCHER ${MELOTRIM_LAUNCHER_DIR}/melotrim-menu.exe)
  find_program(MELOTRIM_MAKENSIS makensis)
  set(CPACK_MELOTRIM_MAKENSIS "${MELOTRIM_MAKENSIS}")
  find_package(Python3 COMPONENTS Interpreter)
  set(CPACK_GENERATOR External)
  set(CPACK_EXTERNAL_REQUESTED_VERSIONS 1.0)
  set(CPACK_EXTERNAL_ENABLE_STAGING ON)
  set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${PROJECT_SOURCE_DIR}/packaging/windows/cpack_windows.cmake)
  set(CPACK_MELOTRIM_PYTHON "${Python3_EXECUTABLE}")
  set(CPACK_MELOTRIM_ZIP_SCRIPT ${PROJECT_SOURCE_DIR}/packaging/windows/make_zip.py)
  set(CPACK_MELOTRIM_STRIP "${CMAKE_STRIP}")  # run by the package script itself
  # The zip under the release's name is made only of a Release build: the
  # package script stops in any other.
  set(CPACK_MELOTRIM_BUILD_TYPE "${CMAKE_BUILD_TYPE}")
  # The time of every file in the zip (unless SOURCE_DATE_EPOCH is set).
  set(CPACK_MELOTRIM_RELEASE_DATE ${MELOTRIM_RELEASE_DATE})
else()
  set(CPACK_STRIP_FILES ON)
  include(GNUInstallDirs)
  install(TARGETS ${MELOTRIM_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # A stripped install (cpack's) strips as Debian's dh_strip does: also the
  # .comment section, which the C runtime's start files put there.
  foreach(program IN LISTS MELOTRIM_PROGRAMS)
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${program}>\"
    COMMAND_ERROR_IS_FATAL ANY)
endif()")
  endforeach()

  # The Debian package's documents, made again whenever their sources
  # change: each program's manual page, the user's guide in Russian (the
  # language of the programs' texts) and the changelog (from NEWS.md)
  # compressed with `gzip -9n` (no name or time in the header, so the same
  # bytes from every build), and the copyright file from LICENSE.
  find_program(MELOTRIM_GZIP gzip REQUIRED)
  set(melotrim_debian_dir ${CMAKE_BINARY_DIR}/debian)
  set(melotrim_debian_docs)
  set(melotrim_pages)
  set(melotrim_page_files)
  foreach(program IN LISTS MELOTRIM_PROGRAMS)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/packaging/linux/${program}.1)
      message(FATAL_ERROR "The program ${program} has no manual page packaging/linux/${program}.1.")
    endif()
    list(APPEND melotrim_pages packaging/linux/${program}.1)
    list(APPEND melotrim_page_files ${melotrim_debian_dir}/${program}.1.gz)
  endforeach()
  foreach(document IN LISTS melotrim_pages ITEMS README.ru.md)
    get_filename_component(name ${document} NAME)
    add_custom_command(OUTPUT ${melotrim_debian_dir}/${name}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${document} ${melotrim_debian_dir}/${name}
      COMMAND ${MELOTRIM_GZIP} -9nf ${melotrim_debian_dir}/${name}
      DEPENDS ${PROJECT_SOURCE_DIR}/${document}
      COMMENT "Compressing ${document}"
      VERBATIM)
    list(APPEND melotrim_debian_docs ${melotrim_debian_dir}/${name}.gz)
  endforeach()
  add_custom_command(OUTPUT ${melotrim_debian_dir}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -DNEWS=${PROJECT_SOURCE_DIR}/NEWS.md -DMAINTAINER=${CPACK_PACKAGE_CONTACT}
      -DOUTPUT=${melotrim_debian_dir}/changelog -P ${PROJECT_SOURCE_DIR}/packaging/linux/changelog.cmake
    COMMAND ${MELOTRIM_GZIP} -9nf ${melotrim_debian_dir}/changelog
    DEPENDS ${PROJECT_SOURCE_DIR}/NEWS.md ${PROJECT_SOURCE_DIR}/packaging/linux/changelog.cmake
    COMMENT "Writing the Debian changelog from NEWS.md"
    VERBATIM)
  add_custom_command(OUTPUT ${melotrim_debian_dir}/copyright
    COMMAND ${CMAKE_COMMAND} -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE -DCONTACT=${CPACK_PACKAGE_CONTACT}
      -DHOMEPAGE=${MELOTRIM_HOMEPAGE} -DOUTPUT=${melotrim_debian_dir}/copyright -P ${PROJECT_SOURCE_DIR}/packaging/linux/copyright.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/packaging/linux/copyright.cmake
    COMMENT "Writing the Debian copyright file from LICENSE"
    VERBATIM)
  list(APPEND melotrim_debian_docs ${melotrim_debian_dir}/changelog.gz ${melotrim_debian_dir}/copyright)
  add_custom_target(melotrim_debian_docs ALL DEPENDS ${melotrim_debian_docs})
  install(FILES ${melotrim_page_files} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${melotrim_debian_dir}/README.ru.md.gz ${melotrim_debian_dir}/changelog.gz ${melotrim_debian_dir}/copyright
    DESTINATION ${CMAKE_INSTALL_DOCDIR})

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${MELOTRIM_HOMEPAGE})
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The release's time on every file and member of the .deb (unless
  # SOURCE_DATE_EPOCH is set), so that every Release build of one commit
  # gives the same .deb: set by packaging/linux/cpack_deb.cmake as cpack
  # starts.
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/linux/cpack_deb.cmake)
  set(CPACK_MELOTRIM_RELEASE_EPOCH ${MELOTRIM_RELEASE_EPOCH})
endif()
include(CPack)
