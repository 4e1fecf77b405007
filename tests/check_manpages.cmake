# The manual pages format without a warning and list every command and option of the
# logger in a paragraph of its own.
find_program(OHM_GROFF groff)
if(OHM_GROFF)
  add_test(NAME check_manpages
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/check_manpages.py
            ${OHM_GROFF} ${CMAKE_SOURCE_DIR}/resources/man $<TARGET_FILE:micro-ohm-meter-cli>)
else()
  message(WARNING "groff not found: the manual pages are not checked (apt-get install groff-base)")
endif()
