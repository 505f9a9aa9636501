# The implode codec: the encoder's tests link kebpack's library, and the archives of
# `kebpack zip` are checked with Info-ZIP unzip and 7-Zip.
target_link_libraries(corvanta_tests PRIVATE kebpack_lib)

add_test(NAME codec_interop_zip
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/codec_interop.sh $<TARGET_FILE:kebpack>
          ${CMAKE_CURRENT_BINARY_DIR}/codec_interop ${CMAKE_SOURCE_DIR}/issue)
set_tests_properties(codec_interop_zip PROPERTIES TIMEOUT 1200)
