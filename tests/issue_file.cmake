# Issue files opened at run time: issue 2 through its built file and its sources folder,
# and damaged files refused (tests/scripts/issue_file.sh).
add_test(NAME issue_file_open
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/issue_file.sh $<TARGET_FILE:corvanta-headless>
                 ${CORVANTA_ISSUE_FILE} ${CMAKE_SOURCE_DIR}/issue)
set_tests_properties(issue_file_open PROPERTIES TIMEOUT 300)

# A second issue made with kebpack new and edited: built, opened, its reviews saved, its
# edition checked (tests/scripts/new_issue.sh).
add_test(NAME new_issue_end_to_end
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/new_issue.sh $<TARGET_FILE:kebpack> $<TARGET_FILE:corvanta-headless>
                 ${CMAKE_SOURCE_DIR})
set_tests_properties(new_issue_end_to_end PROPERTIES TIMEOUT 600)
