# Outputs named by the user that are devices, FIFOs or the standard output: written to,
# not replaced, as root and as an unprivileged user.
add_test(NAME output_devices
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/output_devices.sh $<TARGET_FILE:corvanta-headless>
          $<TARGET_FILE:kebpack> ${CMAKE_CURRENT_BINARY_DIR}/output_devices)
set_tests_properties(output_devices PROPERTIES TIMEOUT 600)
