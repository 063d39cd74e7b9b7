# The layers of src/, lowest first. A layer may include its own headers and those of the
# layers before it in this list, never those after it; identity and payload stand side by
# side and do not include each other. Front ends (app, cli, ...) may include every core layer
# and the support libraries.
set(KR_LAYERS platform serial protocol identity payload factory handlers)
set(KR_LAYER_BELOW_identity platform serial protocol)
set(KR_LAYER_BELOW_payload platform serial protocol)
# Support libraries of the front ends, which may include them besides the core. The store
# holds the serial numbers and the production record and includes only itself; the
# dashboard, the line's web view, reads the store and includes nothing else.
set(KR_SUPPORT_LIBRARIES store dashboard)
set(KR_LAYER_BELOW_store "")
set(KR_LAYER_BELOW_dashboard store)

# The layers that `layer` may include: itself and everything beneath it.
function(kr_layer_visible layer out)
  if(DEFINED KR_LAYER_BELOW_${layer})
    set(visible ${KR_LAYER_BELOW_${layer}} ${layer})
  elseif(layer IN_LIST KR_LAYERS)
    list(FIND KR_LAYERS ${layer} position)
    math(EXPR count "${position} + 1")
    list(SUBLIST KR_LAYERS 0 ${count} visible)
  else()
    set(visible ${KR_LAYERS} ${KR_SUPPORT_LIBRARIES} ${layer})  # a front end
  endif()
  set(${out} ${visible} PARENT_SCOPE)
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
