# The module player checked against independent players: libxmp linked into the tests
# (frame-by-frame song position), openmpt123 run by them (the song's duration).
find_package(PkgConfig REQUIRED)
pkg_check_modules(XMP REQUIRED IMPORTED_TARGET libxmp)
target_link_libraries(corvanta_tests PRIVATE PkgConfig::XMP)
find_program(OPENMPT123 openmpt123 REQUIRED)
target_compile_definitions(corvanta_tests PRIVATE CORVANTA_OPENMPT123="${OPENMPT123}")

# The desktop program's sound, through SDL's disk audio driver under Xvfb.
if(TARGET corvanta)
  find_program(XVFB Xvfb)
  find_program(XDOTOOL xdotool)
  find_program(SOX sox)
  if(XVFB AND XDOTOOL AND SOX)
    add_test(NAME desktop_audio_under_xvfb
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/desktop_audio_xvfb.sh $<TARGET_FILE:corvanta>)
    set_tests_properties(desktop_audio_under_xvfb PROPERTIES TIMEOUT 180)
  else()
    message(WARNING "Xvfb, xdotool or sox missing: the desktop audio test is not registered")
  endif()
endif()
