# Header-only libraries from Debian's packages (libcli11-dev, nlohmann-json3-dev): CLI11
# parses kr-upgrade's command line, nlohmann's JSON writes and reads its events. They are
# reached through a folder of links, so the cross build sees these two and none of the
# build machine's other headers.
set(kr_third_party "${CMAKE_BINARY_DIR}/third-party-include")
file(MAKE_DIRECTORY "${kr_third_party}")
foreach(library CLI nlohmann)
  if(NOT EXISTS "/usr/include/${library}")
    message(FATAL_ERROR "/usr/include/${library} is missing: run tools/setup "
                        "(libcli11-dev, nlohmann-json3-dev)")
  endif()
  if(NOT IS_SYMLINK "${kr_third_party}/${library}")
    file(CREATE_LINK "/usr/include/${library}" "${kr_third_party}/${library}" SYMBOLIC)
  endif()
endforeach()
add_library(kr_third_party_headers INTERFACE)
target_include_directories(kr_third_party_headers SYSTEM INTERFACE "${kr_third_party}")
