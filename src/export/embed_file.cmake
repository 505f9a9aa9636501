# The bytes of a file as a C++ source: cmake -DIN=FILE -DOUT=FILE.cpp -DNAME=NAME -P
# embed_file.cmake defines `const unsigned char NAME[]` and `const size_t NAMESize`.
file(READ ${IN} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUT} "// Made from ${IN} by embed_file.cmake.\n#include <cstddef>\n"
  "extern const unsigned char ${NAME}[] = {${bytes}};\n"
  "extern const size_t ${NAME}Size = sizeof(${NAME});\n")
