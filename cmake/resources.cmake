# The issue's resources: `kebpack build` turns the sources under issue/ into the resource
# files, the issue file (issue.corvanta) and the C++ source of the library
# corvanta_resource_data, which carries that file in the programs. Any change under
# issue/ (or to kebpack) runs it again.
# A source that fails the builder's checks fails the build, naming the file and field.

set(CORVANTA_ISSUE_DIR ${CMAKE_SOURCE_DIR}/issue)
set(CORVANTA_RESOURCE_DIR ${CMAKE_BINARY_DIR}/resources)

# Every file under issue/; a file added or removed configures the build again.
file(GLOB_RECURSE CORVANTA_ISSUE_SOURCES CONFIGURE_DEPENDS ${CORVANTA_ISSUE_DIR}/*)

set(CORVANTA_RESOURCE_DATA_SOURCES ${CORVANTA_RESOURCE_DIR}/carried_issue.cpp)
set(CORVANTA_ISSUE_FILE ${CORVANTA_RESOURCE_DIR}/issue.corvanta)
set(_resource_files ${CORVANTA_ISSUE_FILE})
foreach(_name ModuleBlockA ModuleBlockB IssueIndexBlock ReviewTextBlock StartupPicture
        AdvertPicture1 AdvertPicture2 AdvertPicture3 AdvertPicture4)
  list(APPEND _resource_files ${CORVANTA_RESOURCE_DIR}/${_name}.blk)
endforeach()
foreach(_name MenuBackdrop PageBackdrop MenuPalette PicturePalette1 PicturePalette2 PicturePalette3
        PicturePalette4 StartupColourTable ArticleBlock1 ArticleBlock2 ArticleBlock3 ArticleBlock4
        ArticleBlock5)
  list(APPEND _resource_files ${CORVANTA_RESOURCE_DIR}/${_name}.bin)
endforeach()

message(STATUS "Issue resources: kebpack build of ${CORVANTA_ISSUE_DIR}")

add_custom_command(
  OUTPUT ${CORVANTA_RESOURCE_DATA_SOURCES}
  BYPRODUCTS ${_resource_files}
  COMMAND ${CORVANTA_KEBPACK_COMMAND} build ${CORVANTA_ISSUE_DIR} ${CORVANTA_RESOURCE_DIR}
  DEPENDS ${CORVANTA_KEBPACK_COMMAND} ${CORVANTA_ISSUE_SOURCES} ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "kebpack build: the issue's resources from issue/"
  VERBATIM)
add_library(corvanta_resource_data STATIC ${CORVANTA_RESOURCE_DATA_SOURCES})

