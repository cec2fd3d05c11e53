# Delay-import libraries for the system DLLs that are not among Windows' KnownDLLs. A DLL
# imported the ordinary way is loaded before main runs, searched for in the program's own
# folder first, so one planted beside the launcher (in Downloads, say) would run inside
# it. Delay-imported, it is loaded by name at the first call into it, which the program
# limits to the system folder (SetDefaultDllDirectories, first thing in main).
#
# delay_import_library(<out-var> <dll-base-name>): <out-var> names a library holding the
# same functions as mingw's import library lib<name>.a.
function(delay_import_library out name)
  find_library(import_lib_${name} NAMES lib${name}.a REQUIRED NO_CACHE)
  execute_process(COMMAND ${CMAKE_NM} -g --defined-only ${import_lib_${name}}
                  OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
  # Every function of the import library ("T name", with its "I __imp_name").
  string(REGEX MATCHALL "[0-9a-f]+ T [A-Za-z0-9_@]+" functions "${symbols}")
  list(TRANSFORM functions REPLACE "^[0-9a-f]+ T " "")
  list(JOIN functions "\n  " exports)
  set(dir ${CMAKE_BINARY_DIR}/delay-import)
  file(MAKE_DIRECTORY ${dir})
  file(CONFIGURE OUTPUT ${dir}/${name}.def CONTENT "LIBRARY ${name}.dll\nEXPORTS\n  ${exports}\n")
  set(lib ${dir}/lib${name}-delay.a)
  add_custom_command(OUTPUT ${lib}
                     COMMAND ${CMAKE_DLLTOOL} --input-def ${dir}/${name}.def --dllname ${name}.dll --output-delaylib ${lib}
                     DEPENDS ${dir}/${name}.def
                     COMMENT "Delay-import library for ${name}.dll")
  add_custom_target(delay_import_${name} DEPENDS ${lib})
  add_library(delay_${name} STATIC IMPORTED GLOBAL)
  set_target_properties(delay_${name} PROPERTIES IMPORTED_LOCATION ${lib})
  add_dependencies(delay_${name} delay_import_${name})
  set(${out} delay_${name} PARENT_SCOPE)
endfunction()
