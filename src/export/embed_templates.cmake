# The export's templates as C++, so that the program carries them and reads no file of
# the source tree: cmake -DDIR=src/export/templates -DOUT=export_templates.cpp
# -DHEADER=export_templates.h -P embed_templates.cmake. Every .html, .xhtml, .css, .opf and
# .xml file of DIR becomes a TemplateFile (export/export.h) named after it: "page.html"
# gives kPageHtml. A file that holds a byte outside ASCII stops the build.
file(GLOB names RELATIVE ${DIR} ${DIR}/*.html ${DIR}/*.xhtml ${DIR}/*.css ${DIR}/*.opf ${DIR}/*.xml)
list(SORT names)
set(declarations "")
set(definitions "")
foreach(name ${names})
  string(REGEX REPLACE "[^A-Za-z0-9]+" ";" parts "${name}")
  set(symbol "k")
  foreach(part ${parts})
    string(SUBSTRING "${part}" 0 1 first)
    string(TOUPPER "${first}" first)
    string(SUBSTRING "${part}" 1 -1 rest)
    string(APPEND symbol "${first}${rest}")
  endforeach()
  file(READ ${DIR}/${name} hex HEX)
  string(REGEX MATCH "^([0-7][0-9a-f])*[89a-f]" beyond "${hex}")
  if(beyond)
    string(LENGTH "${beyond}" at)
    math(EXPR at "(${at} - 1) / 2")
    message(FATAL_ERROR "${DIR}/${name}: byte ${at} is not ASCII (the export's templates are ASCII)")
  endif()
  string(LENGTH "${hex}" size)
  math(EXPR size "${size} / 2")
  # Every byte as an escape, a line of the literal for each line of the file.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" literal "${hex}")
  string(REPLACE "\\x0a" "\\x0a\"\n    \"" literal "${literal}")
  string(APPEND declarations "extern const TemplateFile ${symbol};  // ${name}\n")
  string(APPEND definitions "extern const TemplateFile ${symbol}{\"${name}\", {\n    \"${literal}\", ${size}}};\n")
endforeach()
file(WRITE ${HEADER} "// The export's templates, made from ${DIR} by embed_templates.cmake.\n#pragma once\n\n"
  "#include \"export/export.h\"\n\n${declarations}")
file(WRITE ${OUT} "// The export's templates, made from ${DIR} by embed_templates.cmake.\n"
  "#include \"export_templates.h\"\n\n${definitions}")
