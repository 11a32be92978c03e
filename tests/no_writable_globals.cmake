# The program's library keeps no state in global variables or function statics.
add_test(NAME no_writable_globals
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-no-writable-globals $<TARGET_FILE:hibinowa_core>)
