# The English catalogue matches the texts the program translates.
find_program(OHM_LUPDATE NAMES lupdate-qt5 lupdate PATHS /usr/lib/qt5/bin /usr/lib/x86_64-linux-gnu/qt5/bin)
add_test(NAME check_catalogue
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/check_catalogue.py
          ${OHM_LUPDATE} ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/resources/lang_en.ts)
