# A hostile environment: stop signals from a run's first moment, start-up files that
# cannot be written, and (under Xvfb) a display that goes away during the run.
add_executable(start_with_signal ${CMAKE_CURRENT_SOURCE_DIR}/tools/start_with_signal.c)
target_compile_options(start_with_signal PRIVATE -fno-sanitize=all)
target_link_options(start_with_signal PRIVATE -fno-sanitize=all)
set(hardening_scripts ${CMAKE_CURRENT_SOURCE_DIR}/scripts)
find_program(HARDENING_XVFB Xvfb)
find_program(HARDENING_XDOTOOL xdotool)
find_program(HARDENING_CONVERT convert)
if(TARGET corvanta AND HARDENING_XVFB AND HARDENING_XDOTOOL AND HARDENING_CONVERT)
  set(hardening_desktop $<TARGET_FILE:corvanta>)
  add_test(NAME desktop_lost_display_under_xvfb COMMAND ${hardening_scripts}/desktop_lost_display.sh $<TARGET_FILE:corvanta>)
  set_tests_properties(desktop_lost_display_under_xvfb PROPERTIES TIMEOUT 600)
else()
  set(hardening_desktop "")
  if(TARGET corvanta)
    corvanta_tests_not_registered("Xvfb, xdotool or convert missing: the lost display's test is not registered")
  endif()
endif()
add_test(NAME stop_signals_from_the_start
         COMMAND ${hardening_scripts}/stop_signals.sh $<TARGET_FILE:corvanta-headless> $<TARGET_FILE:start_with_signal>
                 ${hardening_desktop})
add_test(NAME startup_file_errors_named
         COMMAND ${hardening_scripts}/startup_file_errors.sh $<TARGET_FILE:corvanta-headless> ${hardening_desktop})
set_tests_properties(stop_signals_from_the_start startup_file_errors_named PROPERTIES TIMEOUT 600)

# Every review as the magazine saves it, for the monkey (tools/monkey.sh, make monkey).
add_executable(review_pages ${CMAKE_CURRENT_SOURCE_DIR}/tools/review_pages.cpp)
target_include_directories(review_pages PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/fuzz)
target_link_libraries(review_pages PRIVATE corvanta_magazine corvanta_headless_backend)

# Runs that share a folder: one run per folder (its lock), a killed run's files taken
# over, a file of the reader's kept, the sweep of what dead runs left.
add_test(NAME run_folder_one_run
         COMMAND ${hardening_scripts}/run_folder.sh $<TARGET_FILE:corvanta-headless> ${hardening_desktop})
set_tests_properties(run_folder_one_run PROPERTIES TIMEOUT 600)

# A stop signal while a write to a slow pipe is blocked: 128 + the signal, the WAV whole.
add_test(NAME blocked_write_stop COMMAND ${hardening_scripts}/blocked_write_stop.sh $<TARGET_FILE:corvanta-headless>)
set_tests_properties(blocked_write_stop PROPERTIES TIMEOUT 300)

# kebpack build stopped at moments spread over the build: OUT as it was or whole.
add_test(NAME kebpack_build_stops
         COMMAND ${hardening_scripts}/kebpack_build_stops.sh $<TARGET_FILE:kebpack> ${CMAKE_SOURCE_DIR}/issue)
set_tests_properties(kebpack_build_stops PROPERTIES TIMEOUT 600)
