# Writes the delivered database beside the programs unless one is already there: a database
# that a developer has been running the program against is never replaced by a build.
if(NOT EXISTS "${FOLDER}/gw.db")
  execute_process(COMMAND "${GWTOOL}" db init --folder "${FOLDER}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gwtool db init failed (${rc})")
  endif()
endif()
