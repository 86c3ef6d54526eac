# Run by cpack on the packed .deb (CPACK_POST_BUILD_SCRIPTS, cmake/Package.cmake):
# gives the archive's three members the mode dpkg-deb gives them, 0644. CPack
# takes it from its work files, which the umask of the one who packs decides;
# everything else in the package is fixed already, so the same commit now
# packs into the same bytes under any umask.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  file(SIZE "${deb}" size)
  file(READ "${deb}" magic LIMIT 8)
  if(NOT magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "PackagePacked.cmake: ${deb} is no ar archive")
  endif()
  # Each member: a 60-byte header (its mode at 40, 8 bytes; its size at 48,
  # 10 bytes; "`\n" at 58), its data, and a newline when the size is odd.
  set(at 8)
  while(at LESS size)
    file(READ "${deb}" header OFFSET ${at} LIMIT 60)
    string(LENGTH "${header}" length)
    if(NOT length EQUAL 60 OR NOT header MATCHES "`\n$")
      message(FATAL_ERROR "PackagePacked.cmake: no member header at byte ${at} of ${deb}")
    endif()
    string(SUBSTRING "${header}" 48 10 member)
    string(STRIP "${member}" member)
    math(EXPR mode_at "${at} + 40")
    execute_process(COMMAND sh -c "printf '100644  ' | dd of=\"$0\" bs=1 seek=\"$1\" conv=notrunc status=none"
      "${deb}" "${mode_at}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "PackagePacked.cmake: the mode of a member of ${deb} could not be written")
    endif()
    math(EXPR at "${at} + 60 + ${member} + ${member} % 2")
  endwhile()
endforeach()
