# moravel_module(NAME [FILES file ...])
# One extension module `moravelcore.NAME` from every .cpp in the calling
# folder, linked with the toolkit and sharing its precompiled header. FILES
# are data files shipped beside the module.
set(MVL_PKG_DIR ${CMAKE_SOURCE_DIR}/moravelcore)

function(moravel_module name)
  cmake_parse_arguments(M "" "OUTPUT_DIR" "FILES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  Python_add_library(${name} MODULE WITH_SOABI ${srcs})
  target_link_libraries(${name} PRIVATE mvl)
  target_precompile_headers(${name} REUSE_FROM mvl)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  set(out ${MVL_PKG_DIR})
  if(M_OUTPUT_DIR)
    set(out ${M_OUTPUT_DIR})
  endif()
  if(MVL_INPLACE)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${out})
  endif()
  install(TARGETS ${name} LIBRARY DESTINATION moravelcore)
  set(copies "")
  foreach(f ${M_FILES})
    get_filename_component(fname ${f} NAME)
    if(MVL_INPLACE)
      # A real build rule: an edited data file is copied again on the next build.
      add_custom_command(OUTPUT ${out}/${fname}
        COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/${f} ${out}/${fname}
        DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${f})
      list(APPEND copies ${out}/${fname})
    endif()
    install(FILES ${f} DESTINATION moravelcore)
  endforeach()
  if(copies)
    add_custom_target(${name}_files ALL DEPENDS ${copies})
    add_dependencies(${name} ${name}_files)
  endif()
endfunction()
