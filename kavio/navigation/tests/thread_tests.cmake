# The receiver's thread tests alone, for the ThreadSanitizer build (-DKAVIO_TSAN=ON): the
# worker, its mailbox and the published fix, compiled in directly over platform_base, with
# nothing of the window system.
set(nav ${PROJECT_SOURCE_DIR}/kavio)
add_executable(kavio_receiver_thread_test
  ${nav}/navigation/nmea_receiver.cpp
  ${nav}/navigation/nmea_parse.cpp
  ${nav}/navigation/nmea_stream.cpp
  ${nav}/frame/format_util.cpp
  ${nav}/frame/tests/fake_message_box.cpp
  ${nav}/navigation/tests/nmea_support.cpp
  ${nav}/navigation/tests/nmea_receiver_test.cpp)
target_include_directories(kavio_receiver_thread_test PRIVATE
  ${nav} ${nav}/frame ${nav}/navigation/tests ${PROJECT_SOURCE_DIR}/platform/base/tests)
target_link_libraries(kavio_receiver_thread_test PRIVATE platform_base GTest::gtest GTest::gtest_main)
gtest_discover_tests(kavio_receiver_thread_test WORKING_DIRECTORY ${nav})
