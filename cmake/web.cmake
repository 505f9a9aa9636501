# The browser program: the magazine with src/platform/web, linked by Emscripten into
# corvanta.html, corvanta.js and corvanta.wasm in CORVANTA_WEB_OUTPUT.
#
# The magazine's waits return to the browser through Asyncify; the run ends through
# C++ exceptions, so catching them is on everywhere (CMakeLists.txt).
set(CORVANTA_WEB_OUTPUT ${CMAKE_SOURCE_DIR}/build/web CACHE PATH "Where the browser program is written")

file(GLOB CORVANTA_WEB_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/web/*.cpp)
set(CORVANTA_WEB_SHELL ${CMAKE_SOURCE_DIR}/src/platform/web/corvanta.html)
set(CORVANTA_WEB_PAGE_SCRIPT ${CMAKE_SOURCE_DIR}/src/platform/web/page.js)
set(CORVANTA_WEB_LINKS_SCRIPT ${CMAKE_SOURCE_DIR}/src/platform/web/links.js)
add_executable(corvanta_web ${CORVANTA_WEB_SOURCES})
target_include_directories(corvanta_web PRIVATE ${CORVANTA_LAYER_DIR}/backend-web)
target_link_libraries(corvanta_web PRIVATE corvanta_magazine)
set_target_properties(corvanta_web PROPERTIES
  OUTPUT_NAME corvanta
  SUFFIX ".html"
  RUNTIME_OUTPUT_DIRECTORY ${CORVANTA_WEB_OUTPUT}
  LINK_DEPENDS "${CORVANTA_WEB_SHELL};${CORVANTA_WEB_PAGE_SCRIPT};${CORVANTA_WEB_LINKS_SCRIPT}")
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
  "SHELL:--pre-js ${CORVANTA_WEB_PAGE_SCRIPT}"
  "SHELL:--pre-js ${CORVANTA_WEB_LINKS_SCRIPT}")
