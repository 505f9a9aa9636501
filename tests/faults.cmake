# The fault campaign: a library preloaded into the programs that fails one chosen file
# call (or kills the program before or after it), and the driver that runs each writer
# with every call failed in turn and checks what is left (tools/faults). make test runs
# a short, fixed subset here; make faults the whole campaign.
add_library(fault_shim SHARED ${CMAKE_CURRENT_SOURCE_DIR}/tools/fault_shim.c)
target_compile_options(fault_shim PRIVATE -fno-sanitize=all -Wall)
target_link_options(fault_shim PRIVATE -fno-sanitize=all)
target_link_libraries(fault_shim PRIVATE ${CMAKE_DL_LIBS})
set(fault_programs --shim $<TARGET_FILE:fault_shim> --headless $<TARGET_FILE:corvanta-headless>
    --kebpack $<TARGET_FILE:kebpack> --issue ${CMAKE_SOURCE_DIR}/issue)
if(TARGET corvanta)
  list(APPEND fault_programs --desktop $<TARGET_FILE:corvanta>)
endif()
add_test(NAME faults_fixed_subset
         COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/faults/campaign.py ${fault_programs} --subset --jobs 4)
set_tests_properties(faults_fixed_subset PROPERTIES TIMEOUT 900)
