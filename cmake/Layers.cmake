# The layers of src/ and what each may include come from one list, cmake/layers.txt, which
# tools/check-layers reads too.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/layers.txt" kr_layer_lines REGEX "^[a-z_]+:")
set(KR_LAYERS "")
foreach(line IN LISTS kr_layer_lines)
  string(REGEX MATCH "^([a-z_]+):(.*)$" _ "${line}")
  set(name "${CMAKE_MATCH_1}")
  string(STRIP "${CMAKE_MATCH_2}" below)
  separate_arguments(below UNIX_COMMAND "${below}")
  list(APPEND KR_LAYERS ${name})
  set(KR_LAYER_BELOW_${name} ${below})
endforeach()

# The folders that `layer` may include: itself and those the list gives it.
function(kr_layer_visible layer out)
  if(NOT layer IN_LIST KR_LAYERS)
    message(FATAL_ERROR "src/${layer} is not in cmake/layers.txt")
  endif()
  set(${out} ${KR_LAYER_BELOW_${layer}} ${layer} PARENT_SCOPE)
endfunction()

# Gives `target` an include root of its own in the build folder, holding links to the source
# folders of the layers it may include and nothing else.
function(kr_layer_includes target layer)
  kr_layer_visible(${layer} visible)
  set(root "${CMAKE_BINARY_DIR}/layer-roots/${target}")
  file(MAKE_DIRECTORY "${root}")
  foreach(name IN LISTS visible)
    if(NOT IS_SYMLINK "${root}/${name}")
      file(CREATE_LINK "${PROJECT_SOURCE_DIR}/src/${name}" "${root}/${name}" SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PRIVATE "${root}")
endfunction()

# kr_layer_library(NAME LAYER layer SOURCES ... [LINKS ...]): a static library of one layer.
function(kr_layer_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LAYER" "SOURCES;LINKS")
  add_library(${name} STATIC ${arg_SOURCES})
  kr_layer_includes(${name} ${arg_LAYER})
  if(arg_LINKS)
    target_link_libraries(${name} PUBLIC ${arg_LINKS})
  endif()
  if(KR_FUZZ)
    # Coverage for libFuzzer in every layer; the fuzz targets link the fuzzer itself. Any
    # undefined behaviour ends the run, so the fuzzer counts it as a crash.
    set(fuzz_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_compile_options(${name} PUBLIC -fsanitize=fuzzer-no-link ${fuzz_flags})
    target_link_options(${name} PUBLIC ${fuzz_flags})
  elseif(KR_SANITIZE AND NOT WIN32)
    target_compile_options(${name} PUBLIC -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(${name} PUBLIC -fsanitize=address,undefined)
  endif()
endfunction()
