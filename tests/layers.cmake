# The layers hold: no source under src/ or tools/ reaches another folder's files by a
# relative include, which would build past the include paths each library is given.
add_test(NAME no_relative_includes
         COMMAND sh -c "! grep -rn -E '#include \"\\.{1,2}/' '${CMAKE_SOURCE_DIR}/src' '${CMAKE_SOURCE_DIR}/tools'")
