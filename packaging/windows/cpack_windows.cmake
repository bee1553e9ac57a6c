# Run by CPack's External generator once it has installed the package's files
# into its staging folder: strips the programs, makes the installer of those
# files and the menu's launcher with makensis, packs the files with
# make_zip.py into the zip beside the build's other packages, and lists the
# checksums of the zips and the installers in SHA256SUMS.

# The zip bears the release's name: it is made only of a Release build, the
# build whose bytes every other Release build of the commit gives again.
# (`cpack -C CONFIG` names the build type of a multi-configuration build.)
if(CPACK_BUILD_CONFIG)
  set(build_type "${CPACK_BUILD_CONFIG}")
else()
  set(build_type "${CPACK_MELOTRIM_BUILD_TYPE}")
endif()
if(NOT build_type STREQUAL "Release")
  message(FATAL_ERROR "The Windows zip is made only of a Release build; this build folder's build type is "
                      "\"${build_type}\". Make the zip in a build configured with -DCMAKE_BUILD_TYPE=Release "
                      "(the default).")
endif()

if(NOT CPACK_MELOTRIM_PYTHON)
  message(FATAL_ERROR "The Windows zip is made by a Python 3 script, and CMake found no python3 when it configured this build.")
endif()
if(NOT CPACK_MELOTRIM_MAKENSIS)
  message(FATAL_ERROR "The Windows installer is made by makensis, and CMake found none when it configured this build: "
                      "install it (Debian: apt-get install nsis), then configure the build again.")
endif()

# The programs go into the zip without their symbols. strip writes the time
# into a PE header unless SOURCE_DATE_EPOCH names one: 0 here, as the linker
# (--no-insert-timestamp) leaves it.
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} 0)
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_DIRECTORY}/*.exe")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_MELOTRIM_STRIP}" --strip-all "${program}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CPACK_MELOTRIM_STRIP} failed on ${program}: ${status}")
  endif()
endforeach()
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")

# The installer's files: the zip's, and the menu's launcher, stripped alike.
set(installer_files "${CPACK_TOPLEVEL_DIRECTORY}/installer-files")
file(REMOVE_RECURSE "${installer_files}")
file(COPY "${CPACK_TEMPORARY_DIRECTORY}/" DESTINATION "${installer_files}")
file(COPY "${CPACK_MELOTRIM_LAUNCHER}" DESTINATION "${installer_files}")
get_filename_component(launcher_name "${CPACK_MELOTRIM_LAUNCHER}" NAME)
set(ENV{SOURCE_DATE_EPOCH} 0)
execute_process(COMMAND "${CPACK_MELOTRIM_STRIP}" --strip-all "${installer_files}/${launcher_name}" RESULT_VARIABLE status)
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${CPACK_MELOTRIM_STRIP} failed on ${launcher_name}: ${status}")
endif()
set(installer "${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}-installer.exe")
file(REMOVE "${installer}")
execute_process(
  COMMAND "${CPACK_MELOTRIM_MAKENSIS}" -V2 -INPUTCHARSET UTF8 -DTARGET=${CPACK_MELOTRIM_NSIS_TARGET}
    "-DFILES=${installer_files}" "-DOUTFILE=${installer}"
    "${CPACK_MELOTRIM_NSIS_SCRIPT}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "makensis failed on ${CPACK_MELOTRIM_NSIS_SCRIPT}: ${status}")
endif()
message(STATUS "Package: ${installer}")

set(zip "${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.zip")
execute_process(
  COMMAND "${CPACK_MELOTRIM_PYTHON}" "${CPACK_MELOTRIM_ZIP_SCRIPT}"
    "${CPACK_TEMPORARY_DIRECTORY}" "${CPACK_PACKAGE_FILE_NAME}" "${zip}"
    --date "${CPACK_MELOTRIM_RELEASE_DATE}" --sums "${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_zip.py failed: ${status}")
endif()
message(STATUS "Package: ${zip}")
message(STATUS "Checksums: ${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS")
