# Run by cpack once it has made the Windows zip (CPACK_POST_BUILD_SCRIPTS): its entries get the
# owner root whoever built them, so that every builder's zip holds the same bytes (see
# zip_owner_root.pl). Perl is part of every Debian and Ubuntu system.
find_program(PELKAVORSIN_PERL perl)
if(NOT PELKAVORSIN_PERL)
  message(FATAL_ERROR "the zip's owner cannot be set to root: perl is missing")
endif()
foreach(zip IN LISTS CPACK_PACKAGE_FILES)
  execute_process(COMMAND ${PELKAVORSIN_PERL} ${CMAKE_CURRENT_LIST_DIR}/zip_owner_root.pl ${zip}
    RESULT_VARIABLE status OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the owner of ${zip} could not be set to root")
  endif()
endforeach()
