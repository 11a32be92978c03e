# Installing for the desktop (`make install PREFIX=...`, or `cmake --install build --prefix ...`).
#
# The program keeps its errands in hibinowa.INI beside its own executable, so it is installed into a
# folder of its own that the user can write to: by default ~/.local/opt/hibinowa. The menu entry and
# the icon go to the user's XDG data folder ($XDG_DATA_HOME, by default ~/.local/share), read when the
# install runs; app/install/desktop-entry.cmake writes the entry with the installed executable's path.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX "$ENV{HOME}/.local/opt/hibinowa" CACHE PATH "Folder of the program and its errand file" FORCE)
endif()

install(TARGETS hibinowa RUNTIME DESTINATION .)
install(CODE "set(HIBINOWA_APP_SOURCE_DIR [[${CMAKE_CURRENT_SOURCE_DIR}/app]])
set(HIBINOWA_BINARY_DIR [[${CMAKE_CURRENT_BINARY_DIR}]])")
install(SCRIPT app/install/desktop-entry.cmake)
