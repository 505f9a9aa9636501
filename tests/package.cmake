# What cmake --install puts in place, checked in a temporary DESTDIR: the file list, the
# programs running from there, the icons, the manual pages, the desktop entry and the
# AppStream metadata (validated where desktop-file-validate and appstreamcli are
# installed). The Debian package itself is made and checked by make deb.
add_test(NAME package_install_files
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/package_install.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION}
                 $<IF:$<TARGET_EXISTS:corvanta>,desktop,no-desktop>)
