# Read by ctest while it loads the tests, not by the configure step.
#
# qv_test_locks(TEST LOCK...): TEST holds the display locks LOCK... (x11-windows, x11-keyboard, x11-clipboard) of one
# of the sessions that scripts/test-session starts. The slot follows from the test's name, so that it is the same for
# every run and every ctest filter; the locks of slot N are named LOCK@N and tests/Common/TestMain.cpp moves the test
# into slot N's session. Slot 0 is the session ctest itself runs in, with the locks' plain names.
set(QV_TEST_SLOTS 6) # as many as scripts/test-session starts

function(qv_test_locks test)
  string(SHA1 hash "${test}")
  string(SUBSTRING "${hash}" 0 6 hash)
  math(EXPR slot "0x${hash} % ${QV_TEST_SLOTS}")
  set(locks ${ARGN})
  if(slot GREATER 0)
    list(TRANSFORM locks APPEND "@${slot}")
    set_tests_properties("${test}" PROPERTIES ENVIRONMENT_MODIFICATION "QV_TEST_SLOT=set:${slot}")
  endif()
  set_tests_properties("${test}" PROPERTIES RESOURCE_LOCK "${locks}")
endfunction()
