# The start-up benchmark: the real program against the floor, a bare window of the same size.
add_executable(hibinowa_floor ${CMAKE_CURRENT_SOURCE_DIR}/floor/main.cpp)
target_link_libraries(hibinowa_floor PRIVATE Qt6::Widgets)
set_target_properties(hibinowa_floor PROPERTIES OUTPUT_NAME floor)
