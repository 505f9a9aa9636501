# Issue files opened at run time: issue 2 through its built file and its sources folder,
# and damaged files refused (tests/scripts/issue_file.sh).
add_test(NAME issue_file_open
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/issue_file.sh $<TARGET_FILE:corvanta-headless>
                 ${CORVANTA_ISSUE_FILE} ${CMAKE_SOURCE_DIR}/issue)
set_tests_properties(issue_file_open PROPERTIES TIMEOUT 300)
