# The "name=path|name=path" lists the embedding scripts take.
# named_files(<list text> <out>): the entries as a CMake list; split_named(<entry> <name> <path>).
function(named_files text out)
  string(REPLACE "|" ";" entries "${text}")
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()

function(split_named entry name_out path_out)
  string(FIND "${entry}" "=" eq)
  string(SUBSTRING "${entry}" 0 ${eq} name)
  math(EXPR from "${eq} + 1")
  string(SUBSTRING "${entry}" ${from} -1 path)
  set(${name_out} "${name}" PARENT_SCOPE)
  set(${path_out} "${path}" PARENT_SCOPE)
endfunction()
