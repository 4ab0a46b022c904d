# Helpers shared by every target of the project.

# Warnings as errors for our own code only; third-party headers come in as SYSTEM. The fuzz build's
# compiler is not the one the code is kept clean for: there they stay warnings.
function(halvoren_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra $<IF:$<BOOL:${HALVOREN_FUZZ}>,-Wno-error,-Werror>)
  # Checked once the folder has added all of the target's sources.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL halvoren_moc_only_if_needed [[${target}]])")
endfunction()

# A program the build itself runs to make sources or resources: our defaults, and no thread
# sanitizer in the ThreadSanitizer tree (see Toolchain.cmake).
function(halvoren_build_tool target)
  halvoren_target_defaults(${target})
  set_target_properties(${target} PROPERTIES HALVOREN_BUILD_TOOL ON)
endfunction()

# Turns moc off for a target none of whose sources (or their same-named headers) declares a Qt
# meta-object: its code generation step and the compile of its empty moc file, which loads the whole
# precompiled header, cost seconds a target and nothing else.
function(halvoren_moc_only_if_needed target)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir})
    cmake_path(REPLACE_EXTENSION source LAST_ONLY .h OUTPUT_VARIABLE header)
    foreach(file IN ITEMS ${source} ${header})
      if(NOT EXISTS ${file})
        continue()
      endif()
      file(STRINGS ${file} meta REGEX "Q_(OBJECT|GADGET|NAMESPACE)" LIMIT_COUNT 1)
      if(meta)
        return()
      endif()
    endforeach()
    # Generated sources cannot be read yet; they keep moc.
    if(NOT EXISTS ${source})
      return()
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
endfunction()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt, in name order, so
# that a new area only needs its own list.
macro(halvoren_add_subfolders)
  file(GLOB _halvoren_children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _halvoren_children)
  foreach(_child IN LISTS _halvoren_children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_child}/CMakeLists.txt)
      add_subdirectory(${_child})
    endif()
  endforeach()
endmacro()

# Compiles a target's sources in batches, each batch one compile (CMake's unity build): the headers
# they share are parsed, and the templates they share instantiated, once a batch instead of once a
# file. HALVOREN_UNITY_BUILD=OFF compiles file by file, for work that rebuilds one file often.
# Every source names its log category kCategory in an anonymous namespace; inside a batch each file's
# becomes kCategory_<the file's unique id>.
function(halvoren_unity_build target)
  if(NOT HALVOREN_UNITY_BUILD)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON
    UNITY_BUILD_BATCH_SIZE ${HALVOREN_UNITY_BATCH_SIZE}
    UNITY_BUILD_UNIQUE_ID HALVOREN_UNITY_ID
    UNITY_BUILD_CODE_BEFORE_INCLUDE [[
#define HALVOREN_UNITY_JOIN(name, id) name##_##id
#define HALVOREN_UNITY_NAME(name, id) HALVOREN_UNITY_JOIN(name, id)
#define kCategory HALVOREN_UNITY_NAME(kCategory, HALVOREN_UNITY_ID)]]
    UNITY_BUILD_CODE_AFTER_INCLUDE "#undef kCategory")
endfunction()
