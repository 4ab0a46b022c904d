# Compiler launcher and sanitizers, applied to everything built here.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # The launcher sets the sloppiness ccache needs to accept compiles that use a precompiled header,
  # and makes those compiles shareable between folders.
  set(HALVOREN_CCACHE ${PROJECT_SOURCE_DIR}/cmake/compile-with-ccache.sh)
  set(CMAKE_C_COMPILER_LAUNCHER ${HALVOREN_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${HALVOREN_CCACHE})
endif()

if(HALVOREN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(HALVOREN_SANITIZE_THREAD)
  # GCC warns that it cannot instrument standalone fences; the code has none of its own. Tools the
  # build runs (halvoren_build_tool) stay uninstrumented: they are not under test, and the sanitizer
  # would stop the build on what it takes for races inside the uninstrumented Qt they call.
  set(_halvoren_tsan $<NOT:$<BOOL:$<TARGET_PROPERTY:HALVOREN_BUILD_TOOL>>>)
  add_compile_options($<${_halvoren_tsan}:-fsanitize=thread> -fno-omit-frame-pointer
    $<$<CXX_COMPILER_ID:GNU>:-Wno-tsan>)
  add_link_options($<${_halvoren_tsan}:-fsanitize=thread>)
endif()

# Every library of the core is instrumented for coverage; only the fuzz targets themselves link the
# fuzzer's main.
if(HALVOREN_FUZZ)
  # -pthread everywhere: clang refuses a precompiled header made without it in an area whose
  # libraries' flags bring it (GCC does not check).
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined -pthread)
  add_link_options(-fsanitize=address,undefined)
endif()

# lld links the core library and each test several times faster than the default linker.
find_program(HALVOREN_LLD ld.lld)
if(HALVOREN_LLD)
  add_link_options(-fuse-ld=lld)
endif()
