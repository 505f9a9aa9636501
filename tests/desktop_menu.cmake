# Started from the application menu: the desktop entry's command, installed into a
# temporary DESTDIR and launched as a desktop launches it (gio launch) under Xvfb with a
# window manager, with a temporary home and the root or the home as its working folder:
# the review saved and the screenshot taken land in ~/Corvanta, and nothing else is left
# anywhere. The parts that hold no SDL (the folder, the audio output's rest) are tested
# with the others.
target_sources(corvanta_tests PRIVATE ${CMAKE_SOURCE_DIR}/src/platform/sdl/menu_folder.cpp
                                      ${CMAKE_SOURCE_DIR}/src/platform/sdl/audio_rest.cpp)
if(TARGET corvanta)
  find_program(OPENBOX openbox)
  find_program(GIO gio)
  find_program(XVFB Xvfb)
  find_program(XDOTOOL xdotool)
  if(OPENBOX AND GIO AND XVFB AND XDOTOOL)
    add_test(NAME desktop_started_from_the_menu
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/desktop_menu_entry.sh ${CMAKE_BINARY_DIR})
    set_tests_properties(desktop_started_from_the_menu PROPERTIES TIMEOUT 600)
  else()
    corvanta_tests_not_registered("openbox, gio, Xvfb or xdotool missing: the menu start's test is not registered")
  endif()
endif()
