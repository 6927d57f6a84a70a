# Writes the reference afresh and fails when the checked-in file differs.
# EMULATOR (a cross build's) runs the tool.
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
execute_process(COMMAND ${emulator} ${TOOL} ${WRITTEN} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "zorv_unitref failed (${status})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${CHECKED_IN} ${WRITTEN} RESULT_VARIABLE differs)
if(differs)
  execute_process(COMMAND diff -u ${CHECKED_IN} ${WRITTEN})
  message(FATAL_ERROR "docs/units.md is out of date: run cmake --build <build> --target units_reference")
endif()
