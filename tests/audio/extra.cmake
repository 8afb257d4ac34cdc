# Audio tests that need OpenAL Soft configured otherwise than the null driver. OpenAL Soft
# reads its configuration once per process, so they are a program of their own, run once per
# configuration: the wave driver recording the mix into a file, and a driver list that names no
# driver (no device can open).
set(audio_output_dir ${CMAKE_CURRENT_BINARY_DIR}/audio_output)
file(MAKE_DIRECTORY ${audio_output_dir})
file(WRITE ${audio_output_dir}/alsoft.conf "[wave]\nfile = ${audio_output_dir}/output.wav\n")

add_executable(tests_audio_output ${CMAKE_CURRENT_SOURCE_DIR}/audio/output_e2e.cpp)
target_link_libraries(tests_audio_output PRIVATE burrow_audio burrow_base burrow_test_support GTest::gtest_main)
target_compile_definitions(tests_audio_output PRIVATE AUDIO_WAVE_OUTPUT="${audio_output_dir}/output.wav")

add_test(NAME AudioOutput.PlayedSoundIsHeardAndStoppedOneIsNot
  COMMAND tests_audio_output --gtest_filter=AudioOutput.PlayedSoundIsHeardAndStoppedOneIsNot
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
# The recording keeps time with the mixer thread; other tests running beside it would starve it
set_tests_properties(AudioOutput.PlayedSoundIsHeardAndStoppedOneIsNot PROPERTIES RUN_SERIAL TRUE
  ENVIRONMENT "ALSOFT_DRIVERS=wave;ALSOFT_CONF=${audio_output_dir}/alsoft.conf")

add_test(NAME AudioOutput.LoopCountsAreHeardOncePlusTheCount
  COMMAND tests_audio_output --gtest_filter=AudioOutput.LoopCountsAreHeardOncePlusTheCount
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
set_tests_properties(AudioOutput.LoopCountsAreHeardOncePlusTheCount PROPERTIES RUN_SERIAL TRUE
  ENVIRONMENT "ALSOFT_DRIVERS=wave;ALSOFT_CONF=${audio_output_dir}/alsoft.conf")

add_test(NAME AudioNoDevice.GameStaysSilentAndShutsDown
  COMMAND tests_audio_output --gtest_filter=AudioNoDevice.*
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
set_tests_properties(AudioNoDevice.GameStaysSilentAndShutsDown PROPERTIES
  ENVIRONMENT "ALSOFT_DRIVERS=no_such_driver")
