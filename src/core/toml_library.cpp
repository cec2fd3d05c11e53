// The TOML library's compiled part, built once for the whole program: the sources that read or
// write TOML include only its declarations.
#define TOML_IMPLEMENTATION 1
#include <toml++/toml.h>
