# Warnings for our own targets only (third-party headers are included as SYSTEM).
add_library(skyreach_warnings INTERFACE)
target_compile_options(skyreach_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Woverloaded-virtual -Wimplicit-fallthrough -Wno-unused-parameter)
if(SKYREACH_WARNINGS_AS_ERRORS)
  target_compile_options(skyreach_warnings INTERFACE -Werror)
endif()
