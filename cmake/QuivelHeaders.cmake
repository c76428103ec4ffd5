# quivel_headers(target header...): the headers a library offers, named
# relative to the folder of the file that calls it (a CMakeLists.txt, or a
# .cmake file that another project includes too).
#
# Code includes its headers by folder ("sim/soft_sphere.h"). Each library's
# headers are linked into a tree of their own in the build folder
# (include/<target>/sim/soft_sphere.h), and only that tree goes on the
# library's include path. A target therefore sees the headers of itself and
# of the libraries it links, and no others: including a header of a library
# it does not link fails to compile. Every header belongs to one library.
get_filename_component(QUIVEL_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

function(quivel_headers target)
  set(tree ${CMAKE_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${tree})  # a header a library no longer offers leaves with it
  foreach(header IN LISTS ARGN)
    set(source ${CMAKE_CURRENT_LIST_DIR}/${header})
    if(NOT EXISTS ${source})
      message(FATAL_ERROR "${target}: no header ${source}")
    endif()
    file(RELATIVE_PATH name ${QUIVEL_SOURCE_ROOT} ${source})
    get_filename_component(folder ${tree}/${name} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${source} ${tree}/${name} SYMBOLIC)
    list(APPEND offered ${name})
  endforeach()
  # tests/layering compiles each header alone against its library's public
  # links.
  set_property(TARGET ${target} PROPERTY QUIVEL_OFFERED_HEADERS ${offered})
  set_property(GLOBAL APPEND PROPERTY QUIVEL_HEADER_LIBRARIES ${target})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${tree})
  else()
    target_include_directories(${target} PUBLIC ${tree})
  endif()
endfunction()
