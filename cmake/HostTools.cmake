# Build-time tools that must run on the build machine: the image generator and the icon
# generator. A native build builds them as ordinary targets; a cross build compiles the
# same sources with the build machine's compiler.
set(KR_HOST_TOOLS_DIR "${CMAKE_BINARY_DIR}/host")

# kr_host_tool(name [extra sources under src/...])
function(kr_host_tool name)
  set(source "${CMAKE_SOURCE_DIR}/tools/${name}.cpp")
  foreach(extra IN LISTS ARGN)
    list(APPEND source "${CMAKE_SOURCE_DIR}/src/${extra}")
  endforeach()
  if(CMAKE_CROSSCOMPILING)
    find_program(KR_HOST_CXX NAMES c++ g++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
    set(output "${KR_HOST_TOOLS_DIR}/${name}")
    add_custom_command(
      OUTPUT "${output}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${KR_HOST_TOOLS_DIR}"
      COMMAND "${KR_HOST_CXX}" -std=c++17 -O2 -Wall -Wextra -I "${CMAKE_SOURCE_DIR}/src"
              ${source} -o "${output}"
      DEPENDS ${source}
      COMMENT "Building host tool ${name}")
    add_custom_target(host_${name} DEPENDS "${output}")
    set(KR_HOST_${name} "${output}" PARENT_SCOPE)
  else()
    add_executable(${name} ${source})
    target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/src")
    add_custom_target(host_${name} DEPENDS ${name})
    set(KR_HOST_${name} "$<TARGET_FILE:${name}>" PARENT_SCOPE)
  endif()
endfunction()

kr_host_tool(mkimage platform/byte_file.cpp)
if(WIN32)
  kr_host_tool(mkicon)  # only the resources of the Windows program need the icon
endif()

# The Windows tests talk to kr-sim, a Linux program: a cross build compiles it for the build
# machine too, from the same source list, as warnings-clean as the native build.
if(CMAKE_CROSSCOMPILING)
  include("${CMAKE_SOURCE_DIR}/sim/sources.cmake")
  file(GLOB KR_SIM_HEADERS CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/sim/*.h")
  set(KR_HOST_SIM "${KR_HOST_TOOLS_DIR}/kr-sim")
  add_custom_command(
    OUTPUT "${KR_HOST_SIM}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${KR_HOST_TOOLS_DIR}"
    COMMAND "${KR_HOST_CXX}" -std=c++17 -O2 -Wall -Wextra ${KR_SIM_SOURCES}
            -o "${KR_HOST_SIM}" -lutil
    DEPENDS ${KR_SIM_SOURCES} ${KR_SIM_HEADERS}
    COMMENT "Building kr-sim for the build machine")
  add_custom_target(host_kr_sim ALL DEPENDS "${KR_HOST_SIM}")
endif()
