# Build-time tools that must run on the build machine: the image generator and the icon
# generator. A native build builds them as ordinary targets; a cross build compiles the
# same sources with the build machine's compiler.
set(KR_HOST_TOOLS_DIR "${CMAKE_BINARY_DIR}/host")

function(kr_host_tool name)
  set(source "${CMAKE_SOURCE_DIR}/tools/${name}.cpp")
  if(CMAKE_CROSSCOMPILING)
    find_program(KR_HOST_CXX NAMES c++ g++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
    set(output "${KR_HOST_TOOLS_DIR}/${name}")
    add_custom_command(
      OUTPUT "${output}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${KR_HOST_TOOLS_DIR}"
      COMMAND "${KR_HOST_CXX}" -std=c++17 -O2 -Wall -Wextra -I "${CMAKE_SOURCE_DIR}/src"
              "${source}" -o "${output}"
      DEPENDS "${source}"
      COMMENT "Building host tool ${name}")
    add_custom_target(host_${name} DEPENDS "${output}")
    set(KR_HOST_${name} "${output}" PARENT_SCOPE)
  else()
    add_executable(${name} "${source}")
    target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/src")
    add_custom_target(host_${name} DEPENDS ${name})
    set(KR_HOST_${name} "$<TARGET_FILE:${name}>" PARENT_SCOPE)
  endif()
endfunction()

kr_host_tool(mkimage)
if(WIN32)
  kr_host_tool(mkicon)  # only the resources of the Windows program need the icon
endif()
