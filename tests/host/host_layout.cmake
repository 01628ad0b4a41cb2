# The order of the host's parts (docs/architecture.md): the store and its
# backups come first and stand alone. Nothing in host/store/ includes a
# header of another part of the host, nor GTK, GDK, WebKit, JavaScriptCore
# or libsoup, so the store's tests run without a display.
#   cmake -DHOST=<source>/host -P host_layout.cmake
file(GLOB store_files ${HOST}/store/*.cpp ${HOST}/store/*.hpp)
if(NOT store_files)
  message(FATAL_ERROR "no sources in ${HOST}/store")
endif()
set(problems "")
foreach(f IN LISTS store_files)
  file(STRINGS ${f} includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      if(NOT EXISTS ${HOST}/store/${CMAKE_MATCH_1})
        string(APPEND problems "\n  ${f}: ${line} (not a header of the store)")
      endif()
    elseif(line MATCHES "#[ \t]*include[ \t]*<(gtk|gdk|webkit2|jsc|libsoup)/")
      string(APPEND problems "\n  ${f}: ${line} (the store needs no display)")
    endif()
  endforeach()
endforeach()
if(problems)
  message(FATAL_ERROR "the store includes what comes after it:${problems}")
endif()
