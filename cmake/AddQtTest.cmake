# add_qt_test(NAME SOURCES... LIBS... [GUI]) makes a Qt Test executable and registers it with CTest.
function(add_qt_test name)
    cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    # Every suite may use the testkit's fakes and the list of shipped languages.
    target_link_libraries(${name} PRIVATE Qt6::Test velmarix_testkit velmarix_shipped_languages
                                          ${ARG_LIBS})
    velmarix_warnings(${name})
    target_compile_definitions(${name} PRIVATE VELMARIX_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
    # Fixtures only the suites share.
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    if(CMAKE_CROSSCOMPILING)
        return() # run under Wine by the native build's CTest
    endif()
    # A suite that skipped a check shows as "Skipped", never as "Passed".
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/support/run-qt-test.sh
                                  $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
    if(ARG_GUI)
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
endfunction()
