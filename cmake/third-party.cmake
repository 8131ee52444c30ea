# Bullet and Recast/Detour, compiled from third_party/ in every build (native, sanitizer, fuzz and
# browser) with the same definitions, so that every build steps the same physics and navigation:
# Bullet's scalar code paths (no BT_USE_SSE, no SIMD), the single-precision float it is built for,
# and the C library's trigonometry and exponentials replaced by the engine's portable ones
# (src/platform/core/portable_libm.h, included ahead of every source of these libraries).
#
# The browser build compiles them without its own options (-msimd128, -fexceptions): built with
# them, Bullet moved a bumper differently from the native build in 4 of 108 autopilot matches
# (scripts/same-match).
# Included by CMakeLists.txt before the sanitizer and fuzz instrumentation flags are set: like
# the system libraries they replace, these are built optimised and uninstrumented in those
# builds too.

set(THIRD_PARTY ${CMAKE_SOURCE_DIR}/third_party)
# Warnings in code we do not own are not ours to fix; -O2 also in the sanitizer's Debug build,
# where an unoptimised physics would slow every test that plays a match.
set(THIRD_PARTY_OPTIONS -w -O2 -include ${PORTABLE_LIBM})

# Bullet: the three libraries the game uses, without the parts it never calls (multi-body
# chains, vehicles, character controllers, triangle-mesh impacts, the MLCP solvers), which only
# lengthen the build.
set(BULLET_SOURCE ${THIRD_PARTY}/bullet3-3.24/src)
file(GLOB_RECURSE BULLET_SOURCES
  ${BULLET_SOURCE}/LinearMath/*.cpp
  ${BULLET_SOURCE}/BulletCollision/*.cpp
  ${BULLET_SOURCE}/BulletDynamics/*.cpp)
list(FILTER BULLET_SOURCES EXCLUDE REGEX
  "/BulletDynamics/(Featherstone|MLCPSolvers|Vehicle|Character)/|/BulletCollision/Gimpact/")
add_library(bullet STATIC ${BULLET_SOURCES})
target_include_directories(bullet SYSTEM PUBLIC ${BULLET_SOURCE})
target_compile_options(bullet PRIVATE ${THIRD_PARTY_OPTIONS})
# Their own sources' plain-named calls (sin, atan2...) too.
target_compile_definitions(bullet PRIVATE BRUSHCLASH_PORTABLE_PLAIN_NAMES)
target_link_libraries(bullet PUBLIC portable_math)
set_target_properties(bullet PROPERTIES CXX_STANDARD 17)

# Recast, Detour and DetourCrowd.
set(RECAST_SOURCE ${THIRD_PARTY}/recastnavigation-e75adf8)
file(GLOB RECAST_SOURCES
  ${RECAST_SOURCE}/Recast/Source/*.cpp
  ${RECAST_SOURCE}/Detour/Source/*.cpp
  ${RECAST_SOURCE}/DetourCrowd/Source/*.cpp)
add_library(recast STATIC ${RECAST_SOURCES})
target_include_directories(recast SYSTEM PUBLIC
  ${RECAST_SOURCE}/Recast/Include ${RECAST_SOURCE}/Detour/Include ${RECAST_SOURCE}/DetourCrowd/Include)
target_compile_options(recast PRIVATE ${THIRD_PARTY_OPTIONS})
target_compile_definitions(recast PRIVATE BRUSHCLASH_PORTABLE_PLAIN_NAMES)
target_link_libraries(recast PUBLIC portable_math)
set_target_properties(recast PROPERTIES CXX_STANDARD 17)

set(PHYSICS_LIBS bullet)
set(NAV_LIBS recast)

# A build may link another build's Bullet in place of compiling its own (scripts/test: the
# sanitizer build links the native build's): -DBRUSHCLASH_BULLET_FROM=<that build's folder>.
# Both compile it to the same code: the same compiler and the options above, and Bullet reads
# no NDEBUG, the one thing their build types set differently for it. Recast/Detour's asserts do
# read it, so each build compiles its own.
set(BRUSHCLASH_BULLET_FROM "" CACHE PATH "A build folder of the same compiler whose libbullet.a this build links")
if(BRUSHCLASH_BULLET_FROM)
  file(STRINGS ${BRUSHCLASH_BULLET_FROM}/CMakeCache.txt other_compiler REGEX "^CMAKE_CXX_COMPILER:")
  string(REGEX REPLACE "^[^=]*=" "" other_compiler "${other_compiler}")
  if(NOT other_compiler STREQUAL CMAKE_CXX_COMPILER)
    message(FATAL_ERROR "${BRUSHCLASH_BULLET_FROM} compiles with another compiler (${other_compiler}): its Bullet cannot stand in for this build's")
  endif()
  set_target_properties(bullet PROPERTIES EXCLUDE_FROM_ALL ON)
  add_library(bullet_from_build STATIC IMPORTED)
  set_target_properties(bullet_from_build PROPERTIES IMPORTED_LOCATION ${BRUSHCLASH_BULLET_FROM}/libbullet.a)
  target_include_directories(bullet_from_build SYSTEM INTERFACE ${BULLET_SOURCE})
  target_link_libraries(bullet_from_build INTERFACE portable_math)
  set(PHYSICS_LIBS bullet_from_build)
endif()
