# Every program prints its version with --version.
set(version_programs corvanta-headless=$<TARGET_FILE:corvanta-headless> kebpack=$<TARGET_FILE:kebpack>)
if(TARGET corvanta)
  list(APPEND version_programs corvanta=$<TARGET_FILE:corvanta>)
endif()
add_test(NAME programs_print_their_version
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/version_option.sh ${PROJECT_VERSION} ${version_programs}
         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
# The command lines of the two programs: help, bad arguments, any order, and the options
# their help lists in the manual pages and docs/running.md.
set(command_line_programs $<TARGET_FILE:corvanta-headless>)
if(TARGET corvanta)
  list(APPEND command_line_programs $<TARGET_FILE:corvanta>)
endif()
add_test(NAME programs_take_their_command_lines
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/command_lines.sh ${CMAKE_SOURCE_DIR} ${command_line_programs})
