# corvanta-headless --export: the exported issue checked against the issue's sources and
# the saved reviews, by HTML Tidy, LinkChecker and EPUBCheck; and the folders it must
# refuse, with nothing left behind.
add_test(NAME export_site
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/export_site.sh $<TARGET_FILE:corvanta-headless> ${CMAKE_SOURCE_DIR})
set_tests_properties(export_site PROPERTIES TIMEOUT 600)
add_test(NAME export_bad_dir
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/export_bad_dir.sh $<TARGET_FILE:corvanta-headless>)
set_tests_properties(export_bad_dir PROPERTIES TIMEOUT 300)
target_link_libraries(corvanta_tests PRIVATE corvanta_export)
