# The XML benchmark compares the engine's reader with two established parsers.
target_link_libraries(bench_xml PRIVATE pugixml tinyxml2)
