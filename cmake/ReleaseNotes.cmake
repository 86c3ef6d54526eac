# Writes the files that name the release, from one version and one date:
# Debian's changelog and the manual page zantovel(1) (both compressed the way
# its policy asks: gzip -9, no name or time in the header) and the AppStream
# metadata with its release line.
# Run with -P while building (the version is the project's) and included by
# cmake/PackageStaged.cmake while packaging (the version is the package's).
# In: ZANTOVEL_VERSION, ZANTOVEL_RELEASE_DATE (YYYY-MM-DD), ZANTOVEL_MAINTAINER,
# ZANTOVEL_SOURCE (the source folder), ZANTOVEL_CHANGELOG (the .gz to write),
# ZANTOVEL_METAINFO (the .metainfo.xml to write), ZANTOVEL_MANUAL (the .1.gz to
# write).
foreach(input ZANTOVEL_VERSION ZANTOVEL_RELEASE_DATE ZANTOVEL_MAINTAINER ZANTOVEL_SOURCE ZANTOVEL_CHANGELOG
    ZANTOVEL_METAINFO ZANTOVEL_MANUAL)
  if("${${input}}" STREQUAL "")
    message(FATAL_ERROR "ReleaseNotes.cmake: ${input} is not set")
  endif()
endforeach()
if(NOT ZANTOVEL_RELEASE_DATE MATCHES "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
  message(FATAL_ERROR "ReleaseNotes.cmake: the release date '${ZANTOVEL_RELEASE_DATE}' is not YYYY-MM-DD")
endif()

# The changelog's date as RFC 5322 writes it, at noon UTC of the release day.
execute_process(COMMAND env LC_ALL=C TZ=UTC0 date -u -R -d "${ZANTOVEL_RELEASE_DATE} 12:00:00 UTC"
  OUTPUT_VARIABLE ZANTOVEL_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ReleaseNotes.cmake: no date ${ZANTOVEL_RELEASE_DATE}")
endif()

# Writes the template $1 with the release's values, compressed, to $2.
function(zantovel_write_compressed template output)
  configure_file("${template}" "${output}.plain" @ONLY)
  execute_process(COMMAND gzip -9 -n -c "${output}.plain" OUTPUT_FILE "${output}" RESULT_VARIABLE status)
  file(REMOVE "${output}.plain")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "ReleaseNotes.cmake: gzip of ${output} failed")
  endif()
endfunction()

zantovel_write_compressed("${ZANTOVEL_SOURCE}/resources/debian/changelog.in" "${ZANTOVEL_CHANGELOG}")
zantovel_write_compressed("${ZANTOVEL_SOURCE}/resources/zantovel.1.in" "${ZANTOVEL_MANUAL}")
configure_file("${ZANTOVEL_SOURCE}/resources/app.zantovel.Zantovel.metainfo.xml.in" "${ZANTOVEL_METAINFO}" @ONLY)
