# The whole game played in one process: the real game state with its own window (under Xvfb)
# and OpenAL's null driver. Skipped without a display.
file(GLOB play_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/game/*_e2e.cpp)
add_executable(tests_game_play ${play_tests} ${CMAKE_CURRENT_SOURCE_DIR}/support/xwindow.cpp)
# The program test looks for the game's window on its X server
find_package(X11 REQUIRED)
target_link_libraries(tests_game_play PRIVATE burrow_game burrow_all burrow_test_support GTest::gtest_main X11::X11)
gtest_discover_tests(tests_game_play DISCOVERY_MODE PRE_TEST
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  PROPERTIES ENVIRONMENT "ALSOFT_DRIVERS=null;LIBGL_ALWAYS_SOFTWARE=1")
# The lost-display test runs the game program itself
add_dependencies(tests_game_play burrowdeep)
