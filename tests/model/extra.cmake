# The model tests check the committed figure fixture against the writer that makes it,
# and build the writer's command-line tool (also built from tools/ once that is added).
if(TARGET tests_model)
  target_sources(tests_model PRIVATE ${CMAKE_SOURCE_DIR}/tools/modelwriter.cpp)
endif()
if(NOT TARGET makemodels)
  add_executable(makemodels ${CMAKE_SOURCE_DIR}/tools/makemodels.cpp ${CMAKE_SOURCE_DIR}/tools/modelwriter.cpp)
  target_include_directories(makemodels PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(makemodels PRIVATE burrow_model burrow_base)
endif()
