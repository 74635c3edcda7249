# cmake -DSRC=dir -DDST=dir -P CopyMissing.cmake: copy every file of SRC into DST unless present.
file(GLOB_RECURSE entries RELATIVE ${SRC} ${SRC}/*)
foreach(entry IN LISTS entries)
  if(NOT EXISTS ${DST}/${entry})
    get_filename_component(dir ${DST}/${entry} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(COPY ${SRC}/${entry} DESTINATION ${dir})
  endif()
endforeach()
