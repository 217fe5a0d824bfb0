# Read by ctest while it loads (or lists) the tests, not by the configure step.
#
# qv_unique_test_names(OWNER TEST...): the tests TEST... belong to OWNER (a suite, or a folder's own tests). A name
# that another owner registered already stops ctest: it would run one of the two under a name that does not say
# which, and a failure could not be told apart.
function(qv_unique_test_names owner)
  foreach(test IN LISTS ARGN)
    get_property(first GLOBAL PROPERTY "QV_TEST_NAME_OWNER:${test}")
    if(first)
      message(FATAL_ERROR "Two tests are named ${test}: one in ${first}, one in ${owner}. "
                          "Rename one so that its name says which suite it belongs to.")
    endif()
    set_property(GLOBAL PROPERTY "QV_TEST_NAME_OWNER:${test}" "${owner}")
  endforeach()
endfunction()
