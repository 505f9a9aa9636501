# The desktop window's parts that hold no SDL (its title, the wheel's keys, the
# screenshots' names): their tests run with the others.
target_sources(corvanta_tests PRIVATE ${CMAKE_SOURCE_DIR}/src/platform/sdl/window_title.cpp
                                      ${CMAKE_SOURCE_DIR}/src/platform/sdl/wheel_keys.cpp
                                      ${CMAKE_SOURCE_DIR}/src/platform/sdl/unused_file.cpp)
