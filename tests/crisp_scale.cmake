# The desktop's CPU scaler and its frame comparison hold no SDL: their tests run with the others.
target_sources(corvanta_tests PRIVATE ${CMAKE_SOURCE_DIR}/src/platform/sdl/crisp_scale.cpp
                                      ${CMAKE_SOURCE_DIR}/src/platform/sdl/frame_changes.cpp)
