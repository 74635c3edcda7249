# Copies the sample reference folder beside the executables. Files that already exist there are
# left alone, so the operator's settings (Attrib.xml, Columns.xml, spec.xml) survive a rebuild.
add_custom_target(sample_files ALL
  COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR}/Files -DDST=${VERITAN_OUTPUT_DIR}/Files
          -P ${CMAKE_SOURCE_DIR}/cmake/CopyMissing.cmake
  COMMENT "Placing sample Files beside the executables")

# A copy of the demo registers to try the program on, so that trying it leaves the checkout
# clean: reports, exports and ".temp" copies land in the build folder.
add_custom_target(demo_files ALL
  COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR}/demo -DDST=${CMAKE_BINARY_DIR}/demo
          -P ${CMAKE_SOURCE_DIR}/cmake/CopyMissing.cmake
  COMMENT "Placing a copy of the demo registers in the build folder")
