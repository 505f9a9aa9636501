# The desktop program at an idle screen under Xvfb: every retrace handled, the still
# screen's slept through and gone through in quick runs, a key answered.
if(TARGET corvanta)
  find_program(XVFB Xvfb)
  find_program(XDOTOOL xdotool)
  find_program(CONVERT convert)
  if(XVFB AND XDOTOOL AND CONVERT)
    add_test(NAME desktop_idle_under_xvfb COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/desktop_idle.sh $<TARGET_FILE:corvanta>)
    set_tests_properties(desktop_idle_under_xvfb PROPERTIES TIMEOUT 600)
  endif()
endif()
