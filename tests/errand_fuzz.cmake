# The errand file's fuzz target over its seed corpus, plus a short fuzzing run. It is built with clang
# in a project of its own (tests/fuzz/), in a folder of this build.
add_test(NAME errand_file_fuzz_seeds
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/run-fuzz-seeds ${CMAKE_BINARY_DIR}/errand_fuzz)
set_tests_properties(errand_file_fuzz_seeds PROPERTIES TIMEOUT 600)
