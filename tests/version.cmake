# Every program prints its version with --version.
set(version_programs corvanta-headless=$<TARGET_FILE:corvanta-headless> kebpack=$<TARGET_FILE:kebpack>)
if(TARGET corvanta)
  list(APPEND version_programs corvanta=$<TARGET_FILE:corvanta>)
endif()
add_test(NAME programs_print_their_version
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/version_option.sh ${PROJECT_VERSION} ${version_programs}
         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
