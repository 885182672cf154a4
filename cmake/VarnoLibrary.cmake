# The program's libraries, one per folder, and the check that keeps their includes one-way.
#
# Every library records the folders it may include from: its own and those of the libraries
# it links, transitively. varno_check_layering(), called once every library is known, adds to
# each library a build step that fails when one of its files includes a header from the folder
# of a library it does not link.

# Folders whose headers `name` may include: its own and those its dependencies may include.
function(_varno_register name folder deps)
  set(visible ${folder})
  foreach(dep IN LISTS deps)
    if(TARGET ${dep})
      get_target_property(dep_visible ${dep} VARNO_VISIBLE_FOLDERS)
      if(dep_visible)
        list(APPEND visible ${dep_visible})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES visible)
  set_target_properties(${name} PROPERTIES VARNO_FOLDER ${folder} VARNO_VISIBLE_FOLDERS "${visible}")
  set_property(GLOBAL APPEND PROPERTY VARNO_LIBRARIES ${name})
endfunction()

# varno_library(<name> <folder> <dependencies...> [EXCLUDE <file names...>])
# A static library of every .cpp directly inside <folder> (sub-folders such as qt/ are
# separate libraries) but the EXCLUDE ones, which a build leaves out when it lacks what they
# need. A folder without sources yet gives an interface library, so the dependency graph exists
# from the start.
function(varno_library name folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "EXCLUDE")
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${folder}/*.cpp")
  foreach(excluded IN LISTS arg_EXCLUDE)
    list(REMOVE_ITEM sources "${CMAKE_SOURCE_DIR}/${folder}/${excluded}")
  endforeach()
  set(deps ${arg_UNPARSED_ARGUMENTS})
  list(FILTER deps EXCLUDE REGEX "^$")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    if(deps)
      target_link_libraries(${name} PUBLIC ${deps})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    if(deps)
      target_link_libraries(${name} INTERFACE ${deps})
    endif()
  endif()
  _varno_register(${name} ${folder} "${deps}")
endfunction()

# varno_qt_library(<name> <folder> <dependencies...>)
# Like varno_library, for a folder of Qt code: moc runs on its headers.
function(varno_qt_library name folder)
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${folder}/*.cpp" "${CMAKE_SOURCE_DIR}/${folder}/*.h")
  set(deps ${ARGN})
  list(FILTER deps EXCLUDE REGEX "^$")
  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(cpp)
    add_library(${name} STATIC ${sources})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${deps})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${deps})
  endif()
  _varno_register(${name} ${folder} "${deps}")
endfunction()

# varno_check_layering(): after every library is declared, gives each one a step that runs
# cmake/CheckIncludes.cmake over its sources and headers before it compiles.
function(varno_check_layering)
  get_property(libraries GLOBAL PROPERTY VARNO_LIBRARIES)
  set(all_folders "")
  foreach(lib IN LISTS libraries)
    get_target_property(folder ${lib} VARNO_FOLDER)
    list(APPEND all_folders ${folder})
  endforeach()
  foreach(lib IN LISTS libraries)
    get_target_property(folder ${lib} VARNO_FOLDER)
    get_target_property(visible ${lib} VARNO_VISIBLE_FOLDERS)
    file(GLOB files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${folder}/*.cpp" "${CMAKE_SOURCE_DIR}/${folder}/*.h")
    if(NOT files)
      continue()
    endif()
    set(stamp "${CMAKE_BINARY_DIR}/layering/${lib}.checked")
    string(REPLACE ";" "|" visible_arg "${visible}")
    string(REPLACE ";" "|" all_arg "${all_folders}")
    add_custom_command(
      OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} "-DLIBRARY=${lib}" "-DSOURCE_DIR=${CMAKE_SOURCE_DIR}" "-DFOLDER=${folder}"
              "-DVISIBLE=${visible_arg}" "-DALL_FOLDERS=${all_arg}" "-DSTAMP=${stamp}"
              -P "${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake"
      DEPENDS ${files} "${CMAKE_SOURCE_DIR}/cmake/CheckIncludes.cmake"
      COMMENT "Checking the includes of ${lib}"
      VERBATIM)
    add_custom_target(${lib}_layering DEPENDS ${stamp})
    add_dependencies(${lib} ${lib}_layering)
  endforeach()
endfunction()
