# kr_embed_files(OUTPUT source BASE folder FILES ...): writes `source`, a C++ file that holds
# the bytes of each file as an array, named by its path under `folder` ("/app.js"), so the
# program serves them without reading a file at run time. The table's type is declared in
# dashboard/web_files.h. The source is made again whenever one of the files changes.
function(kr_embed_files)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "OUTPUT;BASE" "FILES")
  set(inputs "")
  foreach(file IN LISTS arg_FILES)
    list(APPEND inputs "${arg_BASE}/${file}")
  endforeach()
  # The list goes to the script with | between names: a ; would split the command line.
  string(REPLACE ";" "|" names "${arg_FILES}")
  add_custom_command(
    OUTPUT "${arg_OUTPUT}"
    COMMAND "${CMAKE_COMMAND}" "-DOUTPUT=${arg_OUTPUT}" "-DBASE=${arg_BASE}" "-DFILES=${names}"
            -P "${PROJECT_SOURCE_DIR}/cmake/embed_files.cmake"
    DEPENDS ${inputs} "${PROJECT_SOURCE_DIR}/cmake/embed_files.cmake"
    COMMENT "Embedding the dashboard's web files"
    VERBATIM)
endfunction()
