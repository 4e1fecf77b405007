# Run as a script by the check_catalogue tests (LUPDATE, PYTHON, SOURCE_DIR, CATALOGUE):
# hands the layer table (layers.cmake) to check_catalogue.py, which scans every folder the
# table places and checks each text against the catalogue and its file's layer.
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)

set(layers "")
foreach(name ${OHM_LAYER_NAMES})
  string(REPLACE ";" "," globs "${OHM_LAYER_GLOBS_${name}}")
  list(APPEND layers "--layer=${name}=${globs}")
endforeach()
string(REPLACE ";" "," not_program "${OHM_NOT_PROGRAM}")
execute_process(COMMAND ${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/check_catalogue.py ${LUPDATE} ${SOURCE_DIR} ${CATALOGUE}
                        --not-program=${not_program} ${layers}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the catalogue check failed (${result})")
endif()
