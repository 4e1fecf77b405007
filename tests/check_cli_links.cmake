# The command-line logger runs without a display: it must not load Qt Widgets or Gui.
add_test(NAME check_cli_links
  COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:micro-ohm-meter-cli>
          -P ${CMAKE_CURRENT_SOURCE_DIR}/cli_links.cmake)
