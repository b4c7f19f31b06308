# Writes the menu entry for the prefix being installed into (run at install
# time, after ORBIVANE_LAUNCHER_DIR, ORBIVANE_MENU_ENTRY_IN and
# ORBIVANE_MENU_ENTRY are set).
#
# Exec is a command line in the desktop entry format's own quoting: a
# path with a space or another reserved character goes in double quotes, with
# ", `, $ and \ escaped inside them, and then, as in every string value of the
# file, each backslash is written twice; a literal % is written %%.
set(launcher "${CMAKE_INSTALL_PREFIX}/${ORBIVANE_LAUNCHER_DIR}/orbivane")
set(ORBIVANE_LAUNCHER "${launcher}")
if(launcher MATCHES "[^-A-Za-z0-9_./+,:@=]")
  string(REPLACE "\\" "\\\\" quoted "${launcher}")
  string(REPLACE "\"" "\\\"" quoted "${quoted}")
  string(REPLACE "`" "\\`" quoted "${quoted}")
  string(REPLACE "$" "\\$" quoted "${quoted}")
  string(REPLACE "\\" "\\\\" quoted "${quoted}")
  set(ORBIVANE_LAUNCHER "\"${quoted}\"")
endif()
string(REPLACE "%" "%%" ORBIVANE_LAUNCHER "${ORBIVANE_LAUNCHER}")
configure_file(${ORBIVANE_MENU_ENTRY_IN} ${ORBIVANE_MENU_ENTRY} @ONLY)
