# The author's kit: the JSON Schemas in schemas/ hold for the repository's issue and for
# the issue `kebpack new` writes, and refuse broken copies (Debian's python3-jsonschema,
# run by the system's Python so that it is the packaged one).
find_program(CORVANTA_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
add_test(NAME kit_schemas
  COMMAND ${CORVANTA_SYSTEM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/scripts/check_schemas.py
          ${CMAKE_SOURCE_DIR}/schemas ${CMAKE_SOURCE_DIR}/issue $<TARGET_FILE:kebpack>
          ${CMAKE_CURRENT_BINARY_DIR}/kit_schemas)
