# SQLite for the store, as one target in both builds: kr_sqlite3.
#   native:  the system's library (libsqlite3-dev).
#   Windows: a static library compiled from the amalgamation that tools/fetch-sqlite-source
#            generates from Debian's sqlite3 source package, so both builds run Debian's
#            SQLite with Debian's patches.
# The fuzz build has no store.
if(KR_FUZZ)
  return()
endif()

if(NOT WIN32)
  find_package(SQLite3)
  if(NOT SQLite3_FOUND)
    message(FATAL_ERROR "SQLite is missing: run tools/setup (libsqlite3-dev)")
  endif()
  add_library(kr_sqlite3 INTERFACE)
  target_link_libraries(kr_sqlite3 INTERFACE SQLite::SQLite3)
  return()
endif()

set(KR_SQLITE_AMALGAMATION "${CMAKE_SOURCE_DIR}/third_party/sqlite3/amalgamation")
foreach(file sqlite3.c sqlite3.h debian-version)
  if(NOT EXISTS "${KR_SQLITE_AMALGAMATION}/${file}")
    message(FATAL_ERROR "${KR_SQLITE_AMALGAMATION}/${file} is missing: run tools/setup "
                        "(it fetches Debian's sqlite3 source package and generates sqlite3.c)")
  endif()
endforeach()
file(STRINGS "${KR_SQLITE_AMALGAMATION}/debian-version" kr_sqlite_version LIMIT_COUNT 1)
message(STATUS "SQLite for Windows: Debian's sqlite3 ${kr_sqlite_version}")

add_library(kr_sqlite3 STATIC "${KR_SQLITE_AMALGAMATION}/sqlite3.c")
# Only the amalgamation's folder: sqlite3.h and sqlite3ext.h, nothing of the build machine's.
target_include_directories(kr_sqlite3 SYSTEM PUBLIC "${KR_SQLITE_AMALGAMATION}")
target_compile_definitions(kr_sqlite3 PRIVATE
  # Connections may live on several threads (the station's); Win32 mutexes, no pthreads.
  SQLITE_THREADSAFE=1
  # Nothing loads code from a DLL at run time.
  SQLITE_OMIT_LOAD_EXTENSION
  # As Debian builds the native library, so a statement or open that works in one build
  # works in the other: file: URIs, LIKE never matches a blob, up to 250000 parameters,
  # the column metadata calls, deleted content overwritten.
  SQLITE_USE_URI=1
  SQLITE_LIKE_DOESNT_MATCH_BLOBS
  SQLITE_MAX_VARIABLE_NUMBER=250000
  SQLITE_ENABLE_COLUMN_METADATA
  SQLITE_SECURE_DELETE)
# SQLite's own code is not held to our warning flags.
target_compile_options(kr_sqlite3 PRIVATE -w)
