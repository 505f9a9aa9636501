# The browser program: the magazine with src/platform/web, linked by Emscripten into
# corvanta.html, corvanta.js and corvanta.wasm in CORVANTA_WEB_OUTPUT.
#
# The magazine's waits return to the browser through Asyncify; the run ends through
# C++ exceptions, so catching them is on everywhere (CMakeLists.txt).
set(CORVANTA_WEB_OUTPUT ${CMAKE_SOURCE_DIR}/build/web CACHE PATH "Where the browser program is written")

file(GLOB CORVANTA_WEB_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/web/*.cpp)
set(CORVANTA_WEB_SHELL ${CMAKE_SOURCE_DIR}/src/platform/web/corvanta.html)
set(CORVANTA_WEB_PAGE_SCRIPT ${CMAKE_SOURCE_DIR}/src/platform/web/page.js)
# The page's other scripts, each after page.js: touch and the key strip, the view around
# the picture, the download and its failures, the links into the issue and the screen's words,
# the issue files a link, the button or a drop opens.
set(CORVANTA_WEB_PAGE_SCRIPTS
  ${CMAKE_SOURCE_DIR}/src/platform/web/touch.js
  ${CMAKE_SOURCE_DIR}/src/platform/web/view.js
  ${CMAKE_SOURCE_DIR}/src/platform/web/loading.js
  ${CMAKE_SOURCE_DIR}/src/platform/web/links.js
  ${CMAKE_SOURCE_DIR}/src/platform/web/issue.js)
add_executable(corvanta_web ${CORVANTA_WEB_SOURCES})
target_include_directories(corvanta_web PRIVATE ${CORVANTA_LAYER_DIR}/backend-web)
target_link_libraries(corvanta_web PRIVATE corvanta_magazine)
set_target_properties(corvanta_web PROPERTIES
  OUTPUT_NAME corvanta
  SUFFIX ".html"
  RUNTIME_OUTPUT_DIRECTORY ${CORVANTA_WEB_OUTPUT}
  LINK_DEPENDS "${CORVANTA_WEB_SHELL};${CORVANTA_WEB_PAGE_SCRIPT};${CORVANTA_WEB_PAGE_SCRIPTS}")
target_link_options(corvanta_web PRIVATE
  -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=16777216
  -sENVIRONMENT=web
  -sINVOKE_RUN=0
  -sEXPORTED_RUNTIME_METHODS=callMain
  -sFILESYSTEM=1
  -sMINIFY_HTML=0
  --shell-file ${CORVANTA_WEB_SHELL}
  # Each script its own "SHELL:" option: CMake would merge repeated plain "--pre-js".
  "SHELL:--pre-js ${CORVANTA_WEB_PAGE_SCRIPT}")
foreach(_script ${CORVANTA_WEB_PAGE_SCRIPTS})
  target_link_options(corvanta_web PRIVATE "SHELL:--pre-js ${_script}")
endforeach()
# corvanta.wasm's size into the page, for the download's progress in bytes sent (loading.js).
add_custom_command(TARGET corvanta_web POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DPAGE=${CORVANTA_WEB_OUTPUT}/corvanta.html -DPROGRAM=${CORVANTA_WEB_OUTPUT}/corvanta.wasm
          -P ${CMAKE_SOURCE_DIR}/src/platform/web/stamp_program_bytes.cmake
  VERBATIM)

# The page's icon, favicon.png: the desktop icons' 32-pixel one, drawn from the start-up
# picture's title by packaging/make_icons.cpp, run on the build machine.
set(CORVANTA_HOST_MAKE_ICONS "" CACHE FILEPATH "corvanta_make_icons built for the build machine (the browser build)")
if(NOT CORVANTA_HOST_MAKE_ICONS)
  message(FATAL_ERROR "CORVANTA_WEB needs CORVANTA_HOST_MAKE_ICONS: packaging's corvanta_make_icons built for this machine")
endif()
set(_title_picture ${CMAKE_SOURCE_DIR}/issue/pictures/StartupPicture.png)
set(_icons ${CMAKE_BINARY_DIR}/web-icons)
add_custom_command(OUTPUT ${CORVANTA_WEB_OUTPUT}/favicon.png
  COMMAND ${CORVANTA_HOST_MAKE_ICONS} ${_title_picture} ${_icons} corvanta
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CORVANTA_WEB_OUTPUT}
  COMMAND ${CMAKE_COMMAND} -E copy ${_icons}/32x32/apps/corvanta.png ${CORVANTA_WEB_OUTPUT}/favicon.png
  DEPENDS ${CORVANTA_HOST_MAKE_ICONS} ${_title_picture}
  COMMENT "Drawing the page's icon from the start-up picture")
add_custom_target(corvanta_web_icon ALL DEPENDS ${CORVANTA_WEB_OUTPUT}/favicon.png)
