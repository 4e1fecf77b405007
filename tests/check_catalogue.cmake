# The English catalogue matches the texts the program translates, in every folder the
# layer table places, each text in a context of its own layer (catalogue.cmake hands the
# table to check_catalogue.py).
find_program(OHM_LUPDATE NAMES lupdate-qt5 lupdate PATHS /usr/lib/qt5/bin /usr/lib/x86_64-linux-gnu/qt5/bin)
add_test(NAME check_catalogue
  COMMAND ${CMAKE_COMMAND} -DLUPDATE=${OHM_LUPDATE} -DPYTHON=/usr/bin/python3 -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
          -DCATALOGUE=${CMAKE_SOURCE_DIR}/resources/lang_en.ts -P ${CMAKE_CURRENT_SOURCE_DIR}/catalogue.cmake)
