# Every library comes from a Debian package (scripts/setup.sh installs them). Nothing is downloaded.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)   # single precision: btScalar is float
pkg_check_modules(EPOXY  REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(IMGUI  REQUIRED IMPORTED_TARGET imgui)    # static, SDL and OpenGL3 backends inside
pkg_check_modules(STB    REQUIRED IMPORTED_TARGET stb)      # implementations live in libstb.so
find_package(SDL2 REQUIRED CONFIG)
find_package(OpenAL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(Threads REQUIRED)
foreach(p nlohmann_json glm)
  find_package(${p} REQUIRED CONFIG)
endforeach()
if(SKYREACH_BUILD_TESTS)
  find_package(GTest REQUIRED CONFIG)
endif()
if(SKYREACH_BUILD_BENCH)
  find_package(benchmark REQUIRED CONFIG)
endif()

# Recast/Detour ship neither a CMake config nor a .pc file.
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
add_library(recastnav INTERFACE)
target_include_directories(recastnav SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
foreach(lib Recast Detour DetourCrowd DetourTileCache)
  find_library(RECAST_${lib}_LIB ${lib} REQUIRED)
  target_link_libraries(recastnav INTERFACE ${RECAST_${lib}_LIB})
endforeach()
