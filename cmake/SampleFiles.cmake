# Copies the sample reference folder beside the executables. Files that already exist there are
# left alone, so the operator's settings (Attrib.xml, Columns.xml, spec.xml) survive a rebuild.
add_custom_target(sample_files ALL
  COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR}/Files -DDST=${VERITAN_OUTPUT_DIR}/Files
          -P ${CMAKE_SOURCE_DIR}/cmake/CopyMissing.cmake
  COMMENT "Placing sample Files beside the executables")
