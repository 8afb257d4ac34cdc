# The model tests check the committed figure fixture against the writer that makes it.
target_sources(tests_model PRIVATE ${CMAKE_SOURCE_DIR}/tools/modelwriter.cpp)
