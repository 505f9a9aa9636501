# The issue's resources: `kebpack build` turns the sources under issue/ into the resource
# files and the C++ sources of the library corvanta_resource_data. Any change under
# issue/ runs it again.
#
# While issue/ is still incomplete the library is built from the stand-in under
# src/resources/standin/ instead, so that the rest of the program keeps building.

set(CORVANTA_ISSUE_DIR ${CMAKE_SOURCE_DIR}/issue)
set(CORVANTA_RESOURCE_DIR ${CMAKE_BINARY_DIR}/resources)

# Every file under issue/; a file added or removed configures the build again, which
# also re-decides between the issue and the stand-in.
file(GLOB_RECURSE CORVANTA_ISSUE_SOURCES CONFIGURE_DEPENDS ${CORVANTA_ISSUE_DIR}/*)

set(_corvanta_issue_missing)
foreach(_file releases.json groups.json adverts.json palettes/StartupColourTable.json music/keb.snd
        pictures/StartupPicture.png pictures/MenuBackdrop.png pictures/PageBackdrop.png
        pictures/AdvertPicture1.png pictures/AdvertPicture2.png pictures/AdvertPicture3.png
        pictures/AdvertPicture4.png)
  if(NOT EXISTS ${CORVANTA_ISSUE_DIR}/${_file})
    list(APPEND _corvanta_issue_missing ${_file})
  endif()
endforeach()
foreach(_n 1 2 3 4 5)
  file(GLOB _article ${CORVANTA_ISSUE_DIR}/articles/${_n}-*.txt)
  if(NOT _article)
    list(APPEND _corvanta_issue_missing articles/${_n}-*.txt)
  endif()
endforeach()
# The reviews that releases.json names. A file that is not valid JSON is left for
# kebpack to report.
if(EXISTS ${CORVANTA_ISSUE_DIR}/releases.json)
  file(READ ${CORVANTA_ISSUE_DIR}/releases.json _releases)
  string(JSON _count ERROR_VARIABLE _json_error LENGTH "${_releases}" releases)
  if(NOT _json_error AND _count GREATER 0)
    math(EXPR _last "${_count} - 1")
    foreach(_i RANGE ${_last})
      string(JSON _review ERROR_VARIABLE _json_error GET "${_releases}" releases ${_i} review)
      if(NOT _json_error AND NOT EXISTS ${CORVANTA_ISSUE_DIR}/${_review})
        list(APPEND _corvanta_issue_missing ${_review})
      endif()
    endforeach()
  endif()
endif()

if(_corvanta_issue_missing)
  list(LENGTH _corvanta_issue_missing _missing_count)
  list(SUBLIST _corvanta_issue_missing 0 3 _missing_shown)
  string(REPLACE ";" ", " _missing_shown "${_missing_shown}")
  message(STATUS "Issue resources: the stand-in of src/resources/standin (issue/ is incomplete: "
                 "${_missing_count} sources missing, such as ${_missing_shown})")
  file(GLOB CORVANTA_RESOURCE_DATA_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/resources/standin/*.cpp)
  add_library(corvanta_resource_data STATIC ${CORVANTA_RESOURCE_DATA_SOURCES})
  target_include_directories(corvanta_resource_data PUBLIC ${CMAKE_SOURCE_DIR}/src)
else()
  message(STATUS "Issue resources: built by kebpack from ${CORVANTA_ISSUE_DIR}")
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
  add_custom_command(
    OUTPUT ${CORVANTA_RESOURCE_DATA_SOURCES}
    BYPRODUCTS ${_resource_files}
    COMMAND kebpack build ${CORVANTA_ISSUE_DIR} ${CORVANTA_RESOURCE_DIR}
    DEPENDS kebpack ${CORVANTA_ISSUE_SOURCES}
    COMMENT "kebpack build: the issue's resources from issue/"
    VERBATIM)
  add_library(corvanta_resource_data STATIC ${CORVANTA_RESOURCE_DATA_SOURCES})
  target_include_directories(corvanta_resource_data PUBLIC ${CMAKE_SOURCE_DIR}/src)
endif()
