# The script benchmark compares a definition script with the same data as a Lua table constructor.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LUA54 REQUIRED IMPORTED_TARGET lua5.4)
target_link_libraries(bench_script PRIVATE PkgConfig::LUA54)
