# The real desktop program under Xvfb: its window, its menus driven with the mouse, its
# pacing against the headless clock, its redraws of only what changed, and its sound
# through SDL's disk audio driver; the window's own behaviour (its icon, the wheel, the
# title's confirmations, the screen a run ends on) and the reader's keyboard layout. Each
# script starts an X server of its own. Without any display the program refuses to
# start, and says so.
if(TARGET corvanta)
  add_test(NAME desktop_without_a_display COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/desktop_no_display.sh $<TARGET_FILE:corvanta>)
  set_tests_properties(desktop_without_a_display PROPERTIES TIMEOUT 300)
  find_package(X11)
  find_program(XVFB Xvfb)
  find_program(XDOTOOL xdotool)
  find_program(CONVERT convert)
  find_program(SOX sox)
  if(X11_FOUND AND XVFB AND XDOTOOL AND CONVERT AND SOX)
    add_executable(x11_close_window ${CMAKE_CURRENT_SOURCE_DIR}/tools/x11_close_window.c)
    target_link_libraries(x11_close_window PRIVATE X11::X11)
    target_compile_options(x11_close_window PRIVATE -fno-sanitize=all)
    target_link_options(x11_close_window PRIVATE -fno-sanitize=all)
    set(scripts ${CMAKE_CURRENT_SOURCE_DIR}/scripts)
    add_test(NAME desktop_window_under_xvfb
             COMMAND ${scripts}/desktop_xvfb.sh $<TARGET_FILE:corvanta> $<TARGET_FILE:x11_close_window>)
    add_test(NAME desktop_menu_clicks_under_xvfb COMMAND ${scripts}/desktop_menu_clicks.sh $<TARGET_FILE:corvanta>)
    add_test(NAME desktop_retraces_match_headless
             COMMAND ${scripts}/desktop_retrace.sh $<TARGET_FILE:corvanta> $<TARGET_FILE:corvanta-headless>)
    add_test(NAME desktop_audio_under_xvfb COMMAND ${scripts}/desktop_audio_xvfb.sh $<TARGET_FILE:corvanta>)
    add_test(NAME desktop_partial_presents_under_xvfb COMMAND ${scripts}/desktop_partial_present.sh $<TARGET_FILE:corvanta>)
    add_test(NAME desktop_window_behaviour_under_xvfb
             COMMAND ${scripts}/desktop_window_xvfb.sh $<TARGET_FILE:corvanta> $<TARGET_FILE:x11_close_window>
                     ${CMAKE_BINARY_DIR}/packaging/icons/64x64/apps/org.corvanta.Corvanta.png)
    set_tests_properties(desktop_window_under_xvfb desktop_menu_clicks_under_xvfb desktop_retraces_match_headless
                         desktop_audio_under_xvfb desktop_partial_presents_under_xvfb desktop_window_behaviour_under_xvfb
                         PROPERTIES TIMEOUT 600)
    # The reader's keyboard layout: the X server's set to German (setxkbmap, package
    # x11-xkb-utils).
    find_program(SETXKBMAP setxkbmap)
    if(SETXKBMAP)
      add_test(NAME desktop_keyboard_layout_under_xvfb
               COMMAND ${scripts}/desktop_keyboard_layout.sh $<TARGET_FILE:corvanta>)
      set_tests_properties(desktop_keyboard_layout_under_xvfb PROPERTIES TIMEOUT 600)
    else()
      message(WARNING "setxkbmap missing: the keyboard layout's test is not registered")
    endif()
  else()
    corvanta_tests_not_registered("X11, Xvfb, xdotool, convert or sox missing: the desktop tests are not registered")
  endif()
endif()
