# Debian's hardening flags, as `DEB_BUILD_MAINT_OPTIONS=hardening=+all
# dpkg-buildflags` gives them: the program reads what phones send. Stack
# protector, checked libc calls (_FORTIFY_SOURCE, which needs the optimiser)
# and format checks while compiling; a read-only relocation table, bound
# whole at start (bindnow), while linking. Position-independent executables
# are the compiler's default on Debian. Every optimised build has them, so the
# normal build tests the same checked calls that the release build packs; the
# sanitizer and fuzz builds replace the same libc calls with their own.
if(ZANTOVEL_SANITIZE STREQUAL "" AND NOT ZANTOVEL_FUZZ)
  set(zantovel_optimised "$<NOT:$<CONFIG:Debug>>")
  foreach(flag -fstack-protector-strong -D_FORTIFY_SOURCE=2 -Wformat -Werror=format-security)
    add_compile_options("$<${zantovel_optimised}:${flag}>")
  endforeach()
  foreach(flag -z,relro -z,now)
    add_link_options("$<${zantovel_optimised}:LINKER:${flag}>")
  endforeach()
endif()
