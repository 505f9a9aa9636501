# The issue builder's tests call it in-process and run the kebpack program itself.
target_link_libraries(corvanta_tests PRIVATE kebpack_lib)
add_dependencies(corvanta_tests kebpack)
target_compile_definitions(corvanta_tests PRIVATE KEBPACK_PROGRAM="$<TARGET_FILE:kebpack>")
