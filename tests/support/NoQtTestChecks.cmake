# Fails when a QtTest check macro (QVERIFY, QCOMPARE, QTRY_*) appears in a test source. Every source
# under tests/ runs inside GoogleTest, where such a macro records no failure: on a failed check it only
# returns from the function, so the test passes having checked nothing after it.
# Run as: cmake -DTESTS_DIR=<tests folder> -P NoQtTestChecks.cmake
if(NOT TESTS_DIR)
  message(FATAL_ERROR "TESTS_DIR is not set")
endif()
file(GLOB_RECURSE _sources "${TESTS_DIR}/*.cpp" "${TESTS_DIR}/*.h")
set(_found "")
foreach(_file IN LISTS _sources)
  file(READ "${_file}" _text)
  string(REGEX MATCHALL "(QTRY_[A-Z_]+|QVERIFY[A-Z0-9_]*|QCOMPARE[A-Z_]*)[ \t]*\\(" _hits "${_text}")
  if(_hits)
    file(RELATIVE_PATH _name "${TESTS_DIR}" "${_file}")
    list(REMOVE_DUPLICATES _hits)
    string(REPLACE ";" " " _hits "${_hits}")
    string(APPEND _found "  ${_name}: ${_hits}\n")
  endif()
endforeach()
if(_found)
  message(FATAL_ERROR "QtTest check macros in GoogleTest tests (use EXPECT_/ASSERT_ and waitUntil):\n${_found}")
endif()
list(LENGTH _sources _count)
message(STATUS "${_count} test sources checked: no QtTest check macros")
