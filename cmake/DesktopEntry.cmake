# Run when installing (cmake/Install.cmake): writes the menu entry with the
# program's installed path and installs it, named as its template without
# ".in". In: ZANTOVEL_DESKTOP_TEMPLATE, ZANTOVEL_DESKTOP_WORK (a folder of the
# build), ZANTOVEL_BINDIR, ZANTOVEL_DATADIR, and CMAKE_INSTALL_PREFIX as this
# installation has it.
if(IS_ABSOLUTE "${ZANTOVEL_BINDIR}")
  set(program "${ZANTOVEL_BINDIR}/zantovel")
else()
  set(program "${CMAKE_INSTALL_PREFIX}/${ZANTOVEL_BINDIR}/zantovel")
endif()
# Exec by the Desktop Entry rules, as the login item writes it
# (platform/desktop/login_item.cpp): a path with a reserved character is
# quoted (with ", `, $ and \ escaped), then the whole is escaped as a string
# value (\, newline, tab, carriage return); "%" would start a field code.
set(exec "${program}")
if(exec MATCHES "[ \t\n\"'\\><~|&;$*?#()`]")
  string(REGEX REPLACE "([\"`$\\])" "\\\\\\1" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "\n" "\\n" exec "${exec}")
string(REPLACE "\t" "\\t" exec "${exec}")
string(REPLACE "\r" "\\r" exec "${exec}")
string(REPLACE "%" "%%" exec "${exec}")
set(ZANTOVEL_EXEC "${exec}")
# One file per installed path: installations into other prefixes may run at
# the same time.
string(MD5 key "${program}")
get_filename_component(name "${ZANTOVEL_DESKTOP_TEMPLATE}" NAME_WLE)
set(entry "${ZANTOVEL_DESKTOP_WORK}/${key}/${name}")
configure_file("${ZANTOVEL_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
if(IS_ABSOLUTE "${ZANTOVEL_DATADIR}")
  set(applications "${ZANTOVEL_DATADIR}/applications")
else()
  set(applications "${CMAKE_INSTALL_PREFIX}/${ZANTOVEL_DATADIR}/applications")
endif()
file(INSTALL DESTINATION "${applications}" TYPE FILE FILES "${entry}")
