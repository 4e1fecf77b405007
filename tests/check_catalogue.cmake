# The English catalogue matches the texts the program translates, in every folder the
# layer table places, each text in a context of its own layer (catalogue.cmake hands the
# table to check_catalogue.py).
find_program(OHM_LUPDATE NAMES lupdate-qt5 lupdate PATHS /usr/lib/qt5/bin /usr/lib/x86_64-linux-gnu/qt5/bin)
add_test(NAME check_catalogue
  COMMAND ${CMAKE_COMMAND} -DLUPDATE=${OHM_LUPDATE} -DPYTHON=/usr/bin/python3 -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
          -DCATALOGUE=${CMAKE_SOURCE_DIR}/resources/lang_en.ts -P ${CMAKE_CURRENT_SOURCE_DIR}/catalogue.cmake)
# The check itself refuses: a small tree with a folder no layer places, a message the
# catalogue holds twice in one context (as a merge once left "%1：%2"), an obsolete entry
# of a text still used, an English text that lost a placeholder, a text of remote/ the
# catalogue lacks, a catalogue text no longer used, texts without their English (the main
# window's save dialog caption alone may have none), and texts marked in another layer's
# context (the report's by the results layer, the windings' declared one by the report).
add_test(NAME check_catalogue_refuses
  COMMAND ${CMAKE_COMMAND} -DLUPDATE=${OHM_LUPDATE} -DPYTHON=/usr/bin/python3
          -DSOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}/catalogue_fixture
          -DCATALOGUE=${CMAKE_CURRENT_SOURCE_DIR}/catalogue_fixture/lang_en.ts -P ${CMAKE_CURRENT_SOURCE_DIR}/catalogue.cmake)
set_tests_properties(check_catalogue_refuses PROPERTIES PASS_REGULAR_EXPRESSION
  "newfolder/: a folder in no layer[^\n]*\nobsolete in the catalogue \\(lrelease leaves it out\\): Report: '检验员'\nEnglish text with other placeholders: Report: '%1 个值，%2 组' has %1 %2, its English %1\ntwice in the catalogue: Report: '%1：%2'\nnot in the catalogue: ScpiServer: '仪器忙'\nin the catalogue but not used: Report: '不再使用的文字'\nno English text: MainWindow: '开始'\nno English text: Report: '日期'\nno English text: Report: '检验员'\nreport/page.cpp: layer report marks texts in context HeatRunText of layer windings[^\n]*\nresults/reader.cpp: layer results marks texts in context Report of layer report")
