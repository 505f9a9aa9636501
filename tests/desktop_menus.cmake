# The real desktop program under Xvfb, driven with the mouse through its menus.
if(TARGET corvanta)
  find_program(XVFB Xvfb)
  find_program(XDOTOOL xdotool)
  find_program(CONVERT convert)
  if(XVFB AND XDOTOOL AND CONVERT)
    add_test(NAME desktop_menu_clicks_under_xvfb
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/desktop_menu_clicks.sh $<TARGET_FILE:corvanta>)
    set_tests_properties(desktop_menu_clicks_under_xvfb PROPERTIES TIMEOUT 300)
  else()
    message(WARNING "Xvfb, xdotool or convert missing: the desktop menu test is not registered")
  endif()
endif()
