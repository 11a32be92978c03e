# The program's libraries keep no state in global variables or function statics.
set(program_libraries foundation calendar_rules errand_file repeat_rules ui_common caldav repeat_editing day_editor
  month_view search sync reminder app)
list(TRANSFORM program_libraries REPLACE "(.+)" "$<TARGET_FILE:hibinowa_\\1>")
add_test(NAME no_writable_globals
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-no-writable-globals ${program_libraries})

# The folders include one another one way only, from the foundation up to the program's wiring.
add_test(NAME folder_dependencies COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-folder-dependencies ${CMAKE_SOURCE_DIR})
