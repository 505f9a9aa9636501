# The committed music module is what the music generator writes now, and other
# players (libopenmpt, libxmp) read it as a 4-channel, 31-sample module that
# plays for at least 5 minutes before it repeats.
if(NOT TARGET issue_music_generator)
  include(${CMAKE_SOURCE_DIR}/issue/generators/music.cmake)
endif()
add_test(NAME issue_music.module_is_current
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/issue_music_current.sh
          $<TARGET_FILE:issue_music_generator> ${CMAKE_SOURCE_DIR}/issue)
add_test(NAME issue_music.other_players_read_it
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/issue_music_players.sh
          ${CMAKE_SOURCE_DIR}/issue/music/keb.snd)
set_tests_properties(issue_music.other_players_read_it PROPERTIES TIMEOUT 300)

# Every looped note of the music in tune as the magazine plays it: a ten-minute headless
# render, read back level for level against the player's own mix, each note measured
# with the other channels taken out.
add_executable(music_pitch ${CMAKE_CURRENT_SOURCE_DIR}/tools/music_pitch.cpp)
target_link_libraries(music_pitch PRIVATE corvanta_shell corvanta_headless_backend)
# Its own loops (reading the levels back, the spectra) run optimised in every build.
target_compile_options(music_pitch PRIVATE -O2)
add_test(NAME issue_music.looped_notes_in_tune
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/issue_music_pitch.sh
          $<TARGET_FILE:corvanta-headless> $<TARGET_FILE:music_pitch> ${CMAKE_SOURCE_DIR}/issue/music/keb.snd)
set_tests_properties(issue_music.looped_notes_in_tune PROPERTIES TIMEOUT 300)
