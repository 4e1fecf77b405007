# The Debian package and its desktop files (tests/package_checks.sh does the work).
# package_build runs CPack on this build tree into package-test/ (it installs the files
# this tree has built, it does not rebuild them); the cases after it read that package.
# A case skips (exit 77) only when a tool it needs is not installed.
set(OHM_PACKAGE_CHECKS ${CMAKE_CURRENT_SOURCE_DIR}/package_checks.sh)
set(OHM_PACKAGE_OUT ${CMAKE_BINARY_DIR}/package-test)
# 1 when the command-line program is part of the build, wherever it is added.
set(OHM_HAS_CLI $<TARGET_EXISTS:micro-ohm-meter-cli>)

add_test(NAME package_desktop_entry
  COMMAND ${OHM_PACKAGE_CHECKS} desktop ${CMAKE_SOURCE_DIR}/packaging/micro-ohm-meter.desktop)
add_test(NAME package_metainfo
  COMMAND ${OHM_PACKAGE_CHECKS} metainfo
          ${CMAKE_SOURCE_DIR}/packaging/org.example.MicroOhmMeter.metainfo.xml)
add_test(NAME package_install_tree
  COMMAND ${OHM_PACKAGE_CHECKS} install ${CMAKE_BINARY_DIR})
set_tests_properties(package_install_tree PROPERTIES TIMEOUT 600)
add_test(NAME package_build
  COMMAND ${OHM_PACKAGE_CHECKS} build ${CMAKE_BINARY_DIR}/CPackConfig.cmake
          ${OHM_PACKAGE_OUT} ${PROJECT_VERSION})
set_tests_properties(package_build PROPERTIES FIXTURES_SETUP ohm_package)
add_test(NAME package_contents
  COMMAND ${OHM_PACKAGE_CHECKS} contents ${OHM_PACKAGE_OUT} ${PROJECT_VERSION} ${OHM_HAS_CLI}
          ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
add_test(NAME package_unpacked
  COMMAND ${OHM_PACKAGE_CHECKS} unpacked ${OHM_PACKAGE_OUT} ${PROJECT_VERSION} ${OHM_HAS_CLI})
add_test(NAME package_lintian
  COMMAND ${OHM_PACKAGE_CHECKS} lintian ${OHM_PACKAGE_OUT} ${PROJECT_VERSION})
set_tests_properties(package_contents package_unpacked package_lintian PROPERTIES
  FIXTURES_REQUIRED ohm_package)
set_tests_properties(package_desktop_entry package_metainfo package_build
  package_contents package_unpacked package_lintian PROPERTIES
  SKIP_RETURN_CODE 77 TIMEOUT 600)
