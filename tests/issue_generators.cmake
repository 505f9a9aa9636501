# The committed pictures and the start-up colour table are what the picture
# generator writes now. The generators' folder is pulled in here unless the top
# level has done so already.
if(NOT TARGET generate_pictures)
  add_subdirectory(${CMAKE_SOURCE_DIR}/issue/generators ${CMAKE_BINARY_DIR}/issue/generators)
endif()
add_test(NAME issue_generators.pictures_are_current
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/issue_generators.sh
          $<TARGET_FILE:generate_pictures> ${CMAKE_SOURCE_DIR}/issue)
