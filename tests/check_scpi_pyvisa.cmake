# The SCPI server as Debian's PyVISA (pyvisa-py backend) sees it, over loopback.
ohm_own_folders(check_scpi_pyvisa OHM_OWN_FOLDERS)
add_test(NAME check_scpi_pyvisa
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/scpi_pyvisa.py
          ${OHM_CLI_SIMULATED_COMMAND} ${PROJECT_VERSION})
# Its own runtime folder for the node lock, as every test has. The server runs threads
# of its own: ThreadSanitizer runs this one too.
set_tests_properties(check_scpi_pyvisa PROPERTIES
  ENVIRONMENT "${OHM_OWN_FOLDERS};${OHM_CLI_SIMULATED_ENVIRONMENT}"
  TIMEOUT 120 LABELS threads)
