# The layers hold: no source under src/ or tools/ reaches another folder's files by a
# relative include, which would build past the include paths each library is given.
add_test(NAME no_relative_includes
         COMMAND sh -c "! grep -rn -E '#include \"\\.{1,2}/' '${CMAKE_SOURCE_DIR}/src' '${CMAKE_SOURCE_DIR}/tools'")

# docs/architecture.md's include graph is the code's, and it describes every folder of src/.
find_program(CORVANTA_PYTHON3 python3 REQUIRED)
add_test(NAME architecture_page_is_the_codes
         COMMAND ${CORVANTA_PYTHON3} ${CMAKE_SOURCE_DIR}/tools/include_graph.py --check ${CMAKE_SOURCE_DIR}/docs/architecture.md)
