# The browser build's libraries (included by CMakeLists.txt under emscripten). Nothing here is
# downloaded and no emscripten port is used: Bullet and Recast/Detour compile from third_party/
# as in every build (cmake/third-party.cmake), the header-only libraries come from Debian's
# /usr/include through a folder of links to just their own folders, and the C++ library's
# coroutines through cmake/web-include/.

# -O2: as fast as -O3 here, and a smaller download.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")

# 128-bit SIMD runs in every current browser and in Node.js; the floor measurement has a path
# written for it.
set(WEB_COMPILE_OPTIONS -fexceptions -msimd128)
set(WEB_LINK_OPTIONS -fexceptions)

# Warnings in code we do not own are not ours to fix.
set(WEB_QUIET -w)

# Header-only libraries: links to their folders only, so nothing else of the machine's headers
# can shadow the toolchain's own.
set(WEB_HEADERS ${CMAKE_BINARY_DIR}/web-headers)
file(MAKE_DIRECTORY ${WEB_HEADERS})
foreach(folder nlohmann glm stb)
  if(NOT EXISTS /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing: run scripts/setup")
  endif()
  file(CREATE_LINK /usr/include/${folder} ${WEB_HEADERS}/${folder} SYMBOLIC)
endforeach()

add_library(web_headers INTERFACE)
target_include_directories(web_headers SYSTEM INTERFACE
  ${CMAKE_SOURCE_DIR}/cmake/web-include ${WEB_HEADERS})
# clang 14 warns that it will drop the experimental coroutines in its next version; this
# toolchain is pinned, so the warning says nothing about our code.
target_compile_options(web_headers INTERFACE ${WEB_COMPILE_OPTIONS} -Wno-deprecated-experimental-coroutine)
target_link_options(web_headers INTERFACE ${WEB_LINK_OPTIONS})

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_link_libraries(nlohmann_json::nlohmann_json INTERFACE web_headers)
add_library(glm::glm INTERFACE IMPORTED)
target_link_libraries(glm::glm INTERFACE web_headers)
# stb's code (Debian's native libstb holds it; here it is compiled from the headers).
add_library(web_stb STATIC ${CMAKE_SOURCE_DIR}/cmake/web-stb.cpp)
target_include_directories(web_stb SYSTEM PUBLIC ${WEB_HEADERS}/stb)
target_compile_options(web_stb PRIVATE ${WEB_QUIET} ${WEB_COMPILE_OPTIONS})

