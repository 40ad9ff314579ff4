# cpack pre-build script: Debian wants man pages and the changelog compressed (gzip -9n, no
# name or time stamp). Runs over the staging folder, so man pages installed by any
# CMakeLists.txt are covered; files already compressed are left alone.
file(GLOB_RECURSE quorin_docs
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/*"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/*/changelog*")
foreach(f IN LISTS quorin_docs)
  if(NOT IS_SYMLINK "${f}" AND NOT f MATCHES "\\.gz$")
    execute_process(COMMAND gzip -9nf "${f}" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "gzip ${f} failed (${rc})")
    endif()
  endif()
endforeach()
