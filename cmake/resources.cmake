# The issue's resources: `kebpack build` turns the sources under issue/ into the resource
# files and the C++ sources of the library corvanta_resource_data. Any change under
# issue/ (or to kebpack) runs it again.
#
# Until the issue is complete and passes every check, the library falls back to the
# stand-in of src/resources/standin/ so that the rest of the program keeps building; the
# build log says which one is used and why. CORVANTA_RESOURCE_FALLBACK=OFF makes a failed
# `kebpack build` fail the build instead.

if(CMAKE_SCRIPT_MODE_FILE)
  # Build step (cmake -P): run kebpack build; when it fails, write the stand-in as the
  # generated sources.
  execute_process(COMMAND ${KEBPACK} build ${ISSUE_DIR} ${OUT_DIR}
                  RESULT_VARIABLE _result OUTPUT_VARIABLE _output ERROR_VARIABLE _errors)
  if(_result EQUAL 0)
    message("${_output}Issue resources: built by kebpack from ${ISSUE_DIR}")
    return()
  endif()
  message(WARNING "${_errors}Issue resources: kebpack build of ${ISSUE_DIR} failed; "
                  "the program is built with the STAND-IN of src/resources/standin instead.")
  file(MAKE_DIRECTORY ${OUT_DIR})
  file(GLOB _standin ${STANDIN_DIR}/*.cpp)
  set(_text "// Stand-in: kebpack build failed on the issue's sources (see the build log).\n")
  foreach(_file ${_standin})
    file(READ ${_file} _content)
    string(APPEND _text "${_content}")
  endforeach()
  file(WRITE ${OUT_DIR}/resource_blocks.cpp "${_text}")
  file(WRITE ${OUT_DIR}/resource_pictures.cpp "// Stand-in: see resource_blocks.cpp.\n")
  file(WRITE ${OUT_DIR}/resource_tables.cpp "// Stand-in: see resource_blocks.cpp.\n")
  return()
endif()

option(CORVANTA_RESOURCE_FALLBACK "Build with the stand-in resources while kebpack build fails on issue/" ON)

set(CORVANTA_ISSUE_DIR ${CMAKE_SOURCE_DIR}/issue)
set(CORVANTA_RESOURCE_DIR ${CMAKE_BINARY_DIR}/resources)

# Every file under issue/; a file added or removed configures the build again.
file(GLOB_RECURSE CORVANTA_ISSUE_SOURCES CONFIGURE_DEPENDS ${CORVANTA_ISSUE_DIR}/*)
file(GLOB CORVANTA_RESOURCE_STANDIN CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/resources/standin/*.cpp)

set(CORVANTA_RESOURCE_DATA_SOURCES
  ${CORVANTA_RESOURCE_DIR}/resource_blocks.cpp
  ${CORVANTA_RESOURCE_DIR}/resource_pictures.cpp
  ${CORVANTA_RESOURCE_DIR}/resource_tables.cpp)
set(_resource_files)
foreach(_name ModuleBlockA ModuleBlockB IssueIndexBlock ReviewTextBlock StartupPicture
        AdvertPicture1 AdvertPicture2 AdvertPicture3 AdvertPicture4)
  list(APPEND _resource_files ${CORVANTA_RESOURCE_DIR}/${_name}.blk)
endforeach()
foreach(_name MenuBackdrop PageBackdrop MenuPalette PicturePalette1 PicturePalette2 PicturePalette3
        PicturePalette4 StartupColourTable ArticleBlock1 ArticleBlock2 ArticleBlock3 ArticleBlock4
        ArticleBlock5)
  list(APPEND _resource_files ${CORVANTA_RESOURCE_DIR}/${_name}.bin)
endforeach()

if(CORVANTA_RESOURCE_FALLBACK)
  message(STATUS "Issue resources: kebpack build of ${CORVANTA_ISSUE_DIR}, "
                 "with the stand-in of src/resources/standin while that fails")
  set(_build_command ${CMAKE_COMMAND} -DKEBPACK=$<TARGET_FILE:kebpack> -DISSUE_DIR=${CORVANTA_ISSUE_DIR}
      -DOUT_DIR=${CORVANTA_RESOURCE_DIR} -DSTANDIN_DIR=${CMAKE_SOURCE_DIR}/src/resources/standin
      -P ${CMAKE_CURRENT_LIST_FILE})
else()
  message(STATUS "Issue resources: kebpack build of ${CORVANTA_ISSUE_DIR}")
  set(_build_command kebpack build ${CORVANTA_ISSUE_DIR} ${CORVANTA_RESOURCE_DIR})
endif()

add_custom_command(
  OUTPUT ${CORVANTA_RESOURCE_DATA_SOURCES}
  BYPRODUCTS ${_resource_files}
  COMMAND ${_build_command}
  DEPENDS kebpack ${CORVANTA_ISSUE_SOURCES} ${CORVANTA_RESOURCE_STANDIN} ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "kebpack build: the issue's resources from issue/"
  VERBATIM)
add_library(corvanta_resource_data STATIC ${CORVANTA_RESOURCE_DATA_SOURCES})
target_include_directories(corvanta_resource_data PUBLIC ${CMAKE_SOURCE_DIR}/src)
