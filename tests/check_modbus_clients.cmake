# The Modbus TCP server as Debian's pymodbus and mbpoll see it, over loopback.
ohm_own_folders(check_modbus_clients OHM_OWN_FOLDERS)
add_test(NAME check_modbus_clients
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/modbus_clients.py
          ${OHM_CLI_SIMULATED_COMMAND})
set_tests_properties(check_modbus_clients PROPERTIES
  ENVIRONMENT "${OHM_OWN_FOLDERS};${OHM_CLI_SIMULATED_ENVIRONMENT}"
  TIMEOUT 180 LABELS threads)
