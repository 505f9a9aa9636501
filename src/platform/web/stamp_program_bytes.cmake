# Writes the size of PROGRAM (corvanta.wasm) into PAGE (corvanta.html), in its
# <meta name="corvanta-program-bytes">, for the download's progress in bytes sent.
# usage: cmake -DPAGE=corvanta.html -DPROGRAM=corvanta.wasm -P stamp_program_bytes.cmake
file(SIZE "${PROGRAM}" bytes)
file(READ "${PAGE}" text)
string(REGEX REPLACE "<meta name=\"corvanta-program-bytes\" content=\"[0-9]*\">"
       "<meta name=\"corvanta-program-bytes\" content=\"${bytes}\">" stamped "${text}")
if(stamped STREQUAL text AND NOT text MATCHES "content=\"${bytes}\"")
  message(FATAL_ERROR "${PAGE} has no <meta name=\"corvanta-program-bytes\"> to hold the program's size")
endif()
file(WRITE "${PAGE}" "${stamped}")
