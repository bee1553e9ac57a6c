# Read by cpack as it starts (CPACK_PROJECT_CONFIG_FILE in
# packaging/packaging.cmake): gives CPack's DEB generator, which takes the
# time of every file and member of the .deb from SOURCE_DATE_EPOCH, the
# release's time, the midnight (UTC) of NEWS.md's top entry's date, unless
# SOURCE_DATE_EPOCH is set already. The files' own times on the disk, which
# every build and checkout sets anew, then reach no .deb.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_MELOTRIM_RELEASE_EPOCH}")
endif()
