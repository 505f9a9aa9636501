# The layers hold: no source under src/ or tools/ reaches another folder's files by a
# relative include, which would build past the include paths each library is given.
add_test(NAME no_relative_includes
         COMMAND sh -c "! grep -rn -E '#include \"\\.{1,2}/' '${CMAKE_SOURCE_DIR}/src' '${CMAKE_SOURCE_DIR}/tools'")

# docs/architecture.md's include graph is the code's, and it describes every folder of src/.
find_program(CORVANTA_PYTHON3 python3 REQUIRED)
add_test(NAME architecture_page_is_the_codes
         COMMAND ${CORVANTA_PYTHON3} ${CMAKE_SOURCE_DIR}/tools/include_graph.py --check ${CMAKE_SOURCE_DIR}/docs/architecture.md)

# Each back end is compiled with only its own include path: the back-end headers of core,
# platform's three headers and its own folder. A probe compiled as the back end is (its
# include path and the libraries it links) builds with a header it may use and fails,
# with the header not found, for one of the device models, the magazine, kebpack or
# another back end.
set(_probes ${CMAKE_CURRENT_BINARY_DIR}/layer-probes)
function(corvanta_layer_probe backend target header should_build)
  string(MAKE_C_IDENTIFIER "${backend}_${header}" _name)
  file(WRITE ${_probes}/${_name}.cpp "#include \"${header}\"\n")
  add_library(probe_${_name} OBJECT EXCLUDE_FROM_ALL ${_probes}/${_name}.cpp)
  target_include_directories(probe_${_name} PRIVATE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
  add_test(NAME layer_probe_${_name}
           COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target probe_${_name})
  # One build of the tree at a time.
  set_tests_properties(layer_probe_${_name} PROPERTIES RESOURCE_LOCK build_tree)
  if(NOT should_build)
    set_tests_properties(layer_probe_${_name} PROPERTIES
      PASS_REGULAR_EXPRESSION "${header}: No such file or directory|'${header}' file not found")
  endif()
endfunction()
set(_backends headless corvanta_headless_backend)
if(CORVANTA_DESKTOP)
  list(APPEND _backends sdl corvanta)
endif()
while(_backends)
  list(POP_FRONT _backends _backend _target)
  corvanta_layer_probe(${_backend} ${_target} platform/core/backend_hooks.h TRUE)
  corvanta_layer_probe(${_backend} ${_target} platform/core/backend_services.h TRUE)
  corvanta_layer_probe(${_backend} ${_target} platform/program.h TRUE)
  foreach(_header platform/core/machine.h shell/menu.h resources/resources.h build_issue.h platform/web/web_links.h)
    corvanta_layer_probe(${_backend} ${_target} ${_header} FALSE)
  endforeach()
endwhile()
if(CORVANTA_DESKTOP)
  corvanta_layer_probe(sdl corvanta platform/headless/headless.h FALSE)
endif()
corvanta_layer_probe(headless corvanta_headless_backend platform/sdl/desktop.h FALSE)
