# The module player checked against independent players: libxmp linked into the tests
# (frame-by-frame song position), openmpt123 run by them (the song's duration).
find_package(PkgConfig REQUIRED)
pkg_check_modules(XMP REQUIRED IMPORTED_TARGET libxmp)
target_link_libraries(corvanta_tests PRIVATE PkgConfig::XMP)
find_program(OPENMPT123 openmpt123 REQUIRED)
target_compile_definitions(corvanta_tests PRIVATE CORVANTA_OPENMPT123="${OPENMPT123}")

