# The desktop program opened at a page (--open) under Xvfb, against the headless program.
if(TARGET corvanta)
  find_program(XVFB Xvfb)
  find_program(XDOTOOL xdotool)
  find_program(CONVERT convert)
  find_program(COMPARE compare)
  if(XVFB AND XDOTOOL AND CONVERT AND COMPARE)
    add_test(NAME desktop_open_under_xvfb
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/desktop_open_xvfb.sh $<TARGET_FILE:corvanta> $<TARGET_FILE:corvanta-headless>)
    set_tests_properties(desktop_open_under_xvfb PROPERTIES TIMEOUT 600)
  endif()
endif()
