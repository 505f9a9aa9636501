# The music generator. `issue_music_generator ISSUE_DIR` writes ISSUE_DIR/music/keb.snd;
# the module is committed and tests/issue_music.cmake checks that it is current.
add_executable(issue_music_generator ${CMAKE_CURRENT_LIST_DIR}/music.cpp)
