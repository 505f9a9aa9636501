# The desktop's pacing against the headless clock, under Xvfb.
if(TARGET corvanta)
  find_program(XVFB Xvfb)
  find_program(XDOTOOL xdotool)
  if(XVFB AND XDOTOOL)
    add_test(NAME desktop_retraces_match_headless
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/desktop_retrace.sh $<TARGET_FILE:corvanta> $<TARGET_FILE:corvanta-headless>)
    set_tests_properties(desktop_retraces_match_headless PROPERTIES TIMEOUT 240)
  else()
    message(WARNING "Xvfb or xdotool missing: the desktop retrace test is not registered")
  endif()
endif()
