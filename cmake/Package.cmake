# The release (windows preset): cmake --build --preset windows --target package makes
# KrUpgrade-<version>-win64.zip in the build folder. It holds KrUpgrade.exe, the console
# program kr-upgrade.exe when the build has it, README.txt for the operator, and SHA256SUMS
# of those files. The version is the one in project().

install(TARGETS KrUpgrade RUNTIME DESTINATION .)
if(TARGET kr-upgrade)
  install(TARGETS kr-upgrade RUNTIME DESTINATION .)
endif()
install(FILES "${PROJECT_SOURCE_DIR}/docs/operator-readme.txt" DESTINATION . RENAME README.txt)

# Last, so every file is in place (and stripped) when its sum is taken.
install(CODE [[
  set(kr_package_dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  file(GLOB kr_package_files RELATIVE "${kr_package_dir}" "${kr_package_dir}/*")
  list(REMOVE_ITEM kr_package_files SHA256SUMS)
  list(SORT kr_package_files)
  set(kr_sums "")
  foreach(kr_file IN LISTS kr_package_files)
    file(SHA256 "${kr_package_dir}/${kr_file}" kr_sum)
    string(APPEND kr_sums "${kr_sum}  ${kr_file}\n")
  endforeach()
  file(WRITE "${kr_package_dir}/SHA256SUMS" "${kr_sums}")
]])

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME KrUpgrade)
set(CPACK_PACKAGE_VENDOR "KR")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_FILE_NAME "KrUpgrade-${PROJECT_VERSION}-win64")
# Unpacks into a folder of the same name.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
