# Run by cpack on the staged files, before it packs them (CPACK_PRE_BUILD_SCRIPTS,
# cmake/Package.cmake); what it sets here is what the package gets.
#  - Depends: the libraries that the program and its modules link, found by
#    dpkg-shlibdeps, before the packages named in cmake/Package.cmake.
#  - The changelog, the AppStream metadata and the manual page, written again
#    with the package's version, so that `cpack -D CPACK_PACKAGE_VERSION=...`
#    makes a package whose notes name its own version.
#  - The time of every file in the package: SOURCE_DATE_EPOCH, which CPack's
#    DEB generator reads when it packs (after this script); when it is unset,
#    the release day's noon (UTC), the changelog's time. So the same commit
#    packs into the same bytes.
set(staged "${CPACK_TEMPORARY_DIRECTORY}${CPACK_INSTALL_PREFIX}")
if(NOT EXISTS "${staged}/bin/zantovel")
  message(FATAL_ERROR "PackageStaged.cmake: no program staged in ${staged}")
endif()

# Every ELF file staged: the program and its modules.
file(GLOB_RECURSE staged_files LIST_DIRECTORIES false "${staged}/*")
set(elf_files "")
foreach(file IN LISTS staged_files)
  if(NOT IS_SYMLINK "${file}")
    file(READ "${file}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
      list(APPEND elf_files "${file}")
    endif()
  endif()
endforeach()
list(SORT elf_files)
# dpkg-shlibdeps wants a source package's control file in the folder it runs in.
set(work "${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps")
file(REMOVE_RECURSE "${work}")
file(WRITE "${work}/debian/control" "")
execute_process(COMMAND env LC_ALL=C dpkg-shlibdeps -O ${elf_files}
  WORKING_DIRECTORY "${work}"
  OUTPUT_VARIABLE shlibdeps ERROR_VARIABLE shlibdeps_error RESULT_VARIABLE status
  OUTPUT_STRIP_TRAILING_WHITESPACE)
file(REMOVE_RECURSE "${work}")
if(NOT status EQUAL 0 OR NOT shlibdeps MATCHES "shlibs:Depends=([^\n]+)")
  message(FATAL_ERROR "PackageStaged.cmake: dpkg-shlibdeps failed: ${shlibdeps_error}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}, ${CPACK_DEBIAN_PACKAGE_DEPENDS}")

# The package's version as CPack's DEB generator forms it.
if(CPACK_DEBIAN_PACKAGE_VERSION)
  set(ZANTOVEL_VERSION "${CPACK_DEBIAN_PACKAGE_VERSION}")
else()
  set(ZANTOVEL_VERSION "${CPACK_PACKAGE_VERSION}")
endif()
if(CPACK_DEBIAN_PACKAGE_RELEASE)
  string(APPEND ZANTOVEL_VERSION "-${CPACK_DEBIAN_PACKAGE_RELEASE}")
endif()
if(CPACK_DEBIAN_PACKAGE_EPOCH)
  set(ZANTOVEL_VERSION "${CPACK_DEBIAN_PACKAGE_EPOCH}:${ZANTOVEL_VERSION}")
endif()
set(ZANTOVEL_RELEASE_DATE "${CPACK_ZANTOVEL_RELEASE_DATE}")
set(ZANTOVEL_MAINTAINER "${CPACK_DEBIAN_PACKAGE_MAINTAINER}")
set(ZANTOVEL_SOURCE "${CPACK_ZANTOVEL_SOURCE}")
# The data folder as installed (relative to the prefix, or absolute), then staged.
set(data "${CPACK_ZANTOVEL_DATADIR}")
cmake_path(ABSOLUTE_PATH data BASE_DIRECTORY "${CPACK_INSTALL_PREFIX}")
set(data "${CPACK_TEMPORARY_DIRECTORY}${data}")
set(ZANTOVEL_CHANGELOG "${data}/doc/zantovel/changelog.gz")
set(ZANTOVEL_METAINFO "${data}/metainfo/${CPACK_ZANTOVEL_APP_ID}.metainfo.xml")
set(ZANTOVEL_MANUAL "${CPACK_ZANTOVEL_MANDIR}")
cmake_path(ABSOLUTE_PATH ZANTOVEL_MANUAL BASE_DIRECTORY "${CPACK_INSTALL_PREFIX}")
set(ZANTOVEL_MANUAL "${CPACK_TEMPORARY_DIRECTORY}${ZANTOVEL_MANUAL}/man1/zantovel.1.gz")
foreach(file IN ITEMS "${ZANTOVEL_CHANGELOG}" "${ZANTOVEL_METAINFO}" "${ZANTOVEL_MANUAL}")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "PackageStaged.cmake: ${file} was not staged")
  endif()
endforeach()
include("${CPACK_ZANTOVEL_SOURCE}/cmake/ReleaseNotes.cmake")

if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  execute_process(COMMAND env LC_ALL=C TZ=UTC0 date -u +%s -d "${ZANTOVEL_RELEASE_DATE} 12:00:00 UTC"
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "PackageStaged.cmake: no time for the release day ${ZANTOVEL_RELEASE_DATE}")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()
