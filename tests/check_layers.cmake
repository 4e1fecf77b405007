# The libraries are layered (see the top CMakeLists.txt): protocol <- device <- workers,
# protocol <- export, and the window over both. A file of a lower layer must not include
# a header of a higher one (nor any widget header).
add_test(NAME check_layers
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/layers.cmake)
