# The Modbus TCP server as Debian's pymodbus and mbpoll see it, over loopback.
add_test(NAME check_modbus_clients
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/modbus_clients.py
          $<TARGET_FILE:micro-ohm-meter-cli-simulated>)
set_tests_properties(check_modbus_clients PROPERTIES
  ENVIRONMENT "XDG_RUNTIME_DIR=${CMAKE_CURRENT_BINARY_DIR}/runtime/check_modbus_clients"
  TIMEOUT 180 LABELS threads)
