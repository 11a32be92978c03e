# The end-to-end test: the executable itself in a private X server, driven as a user would (e2e/run).
# It runs alone, after the headless suites, and keeps its screenshots in build/tests/e2e.
add_test(NAME end_to_end
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/run --out ${CMAKE_CURRENT_BINARY_DIR}/e2e $<TARGET_FILE:hibinowa>)
set_tests_properties(end_to_end PROPERTIES RUN_SERIAL TRUE TIMEOUT 180)

# Ordered after every other test of this folder, also those registered after this file.
function(hibinowa_run_end_to_end_last)
  get_property(all_tests DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTY TESTS)
  list(REMOVE_ITEM all_tests end_to_end)
  set_tests_properties(end_to_end PROPERTIES DEPENDS "${all_tests}")
endfunction()
cmake_language(DEFER CALL hibinowa_run_end_to_end_last)

# Installing for the desktop into a scratch home: the menu entry is valid and starts the installed copy.
add_test(NAME install_for_desktop COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/install-check ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR})
add_test(NAME desktop_entry_source COMMAND desktop-file-validate ${CMAKE_SOURCE_DIR}/app/hibinowa.desktop)
