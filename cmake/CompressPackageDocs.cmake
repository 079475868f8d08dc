# Run by CPack on the staged files before it builds the package: Debian
# wants manual pages and the changelog compressed at the highest level,
# without a name or time stamp in the gzip header.
file(GLOB_RECURSE documents
     "${CPACK_TEMPORARY_DIRECTORY}/*/share/man/man1/*.1"
     "${CPACK_TEMPORARY_DIRECTORY}/*/share/doc/vorlant/changelog")
foreach(document IN LISTS documents)
  execute_process(COMMAND gzip -9n -f "${document}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "could not compress ${document}")
  endif()
endforeach()
