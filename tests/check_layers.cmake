# The program's libraries are layered (the diagram in the top CMakeLists.txt): every
# source file belongs to one layer and includes only the headers of the layers, Qt
# modules and libraries its layer may use (tests/layers.cmake holds the table).
get_target_property(OHM_QT_INCLUDE_DIRS Qt5::Core INTERFACE_INCLUDE_DIRECTORIES)
list(GET OHM_QT_INCLUDE_DIRS 0 OHM_QT_INCLUDE_ROOT)
add_test(NAME check_layers
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DQT_INCLUDE_ROOT=${OHM_QT_INCLUDE_ROOT}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/includes.cmake)
# The check itself refuses: a small tree with a device file that includes a window
# header and a widget, and a folder no layer places.
add_test(NAME check_layers_refuses
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}/layers_fixture
          -DQT_INCLUDE_ROOT=${OHM_QT_INCLUDE_ROOT} -P ${CMAKE_CURRENT_SOURCE_DIR}/includes.cmake)
set_tests_properties(check_layers_refuses PROPERTIES PASS_REGULAR_EXPRESSION
  "device/upward.cpp: #include \"app/window.h\" \\(layer window\\)[^\n]*\n[^\n]*device/upward.cpp: #include <QWidget> \\(Widgets\\)[^\n]*\n[^\n]*newfolder/stray.cpp: in no layer")
