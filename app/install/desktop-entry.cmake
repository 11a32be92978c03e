# Runs at install time: puts the menu entry and the icons into the user's XDG data folder.
# The entry's Exec and TryExec name the installed executable by its full path, because the program
# must run from its own folder, where its errand file is; it is not on PATH.

set(data_home "$ENV{XDG_DATA_HOME}")
if(NOT data_home)
  set(data_home "$ENV{HOME}/.local/share")
endif()
set(executable "${CMAKE_INSTALL_PREFIX}/hibinowa")

# Exec takes a quoted argument: inside the quotes " ` $ \ are escaped with a backslash, then the file's
# string escaping doubles every backslash; % is doubled for the field codes.
set(quoted "${executable}")
string(REPLACE "\\" "\\\\" quoted "${quoted}")
string(REPLACE "\"" "\\\"" quoted "${quoted}")
string(REPLACE "`" "\\`" quoted "${quoted}")
string(REPLACE "$" "\\$" quoted "${quoted}")
string(REPLACE "\\" "\\\\" quoted "${quoted}")
string(REPLACE "%" "%%" quoted "${quoted}")
string(REPLACE "\\" "\\\\" plain "${executable}")

file(READ "${HIBINOWA_APP_SOURCE_DIR}/hibinowa.desktop" source_entry)
string(REPLACE "\nExec=hibinowa\n" "\nTryExec=${plain}\nExec=\"${quoted}\"\n" entry "${source_entry}")
if(entry STREQUAL source_entry)
  message(FATAL_ERROR "app/hibinowa.desktop has no line Exec=hibinowa to point at ${executable}")
endif()
set(generated "${HIBINOWA_BINARY_DIR}/install/hibinowa.desktop")
file(WRITE "${generated}" "${entry}")

file(INSTALL "${generated}" DESTINATION "${data_home}/applications")
file(INSTALL "${HIBINOWA_APP_SOURCE_DIR}/icons/hibinowa.svg" DESTINATION "${data_home}/icons/hicolor/scalable/apps")
foreach(size 48 256)
  file(INSTALL "${HIBINOWA_APP_SOURCE_DIR}/icons/hibinowa-${size}.png"
       DESTINATION "${data_home}/icons/hicolor/${size}x${size}/apps" RENAME hibinowa.png)
endforeach()

string(FIND "${CMAKE_INSTALL_PREFIX}/" "$ENV{HOME}/" in_home)
if(NOT in_home EQUAL 0)
  message(STATUS "Note: hibinowa keeps its errands in ${CMAKE_INSTALL_PREFIX}/hibinowa.INI; "
                 "every user who runs it must be able to write to ${CMAKE_INSTALL_PREFIX}.")
endif()
