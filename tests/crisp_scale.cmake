# The desktop's CPU scaler holds no SDL: its tests run with the others.
target_sources(corvanta_tests PRIVATE ${CMAKE_SOURCE_DIR}/src/platform/sdl/crisp_scale.cpp)
