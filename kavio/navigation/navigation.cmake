# Navigation: the GPS receiver and its views, routes and their rules, directions and guidance.
target_sources(kavio_core PRIVATE
  navigation/route_rules.cpp
  navigation/route_rules_restrictions.cpp
  navigation/route_rules_text.cpp
  navigation/route_driver.cpp
  navigation/reference_route.cpp
  navigation/route_ends.cpp
  navigation/stop_order.cpp
  navigation/route_state.cpp
  navigation/multi_stop_dlg.cpp
  navigation/gps_control.cpp
  navigation/compass_dial.cpp
  navigation/gps_info_view.cpp
  navigation/nav_panel_mode.cpp
  navigation/sat_info_view.cpp
  navigation/sky_plot.cpp
  navigation/auto_open.cpp
  navigation/road_info.cpp
  # The GPS receiver: NMEA framing and parsing, the receiver's worker thread.
  navigation/nmea_parse.cpp
  navigation/nmea_stream.cpp
  navigation/nmea_receiver.cpp
  # Direction rows, route summary and text lines.
  navigation/directions_builder.cpp
  navigation/direction_rules.cpp
  navigation/road_attributes.cpp
  navigation/route_summary.cpp
  navigation/route_tracker.cpp
  navigation/maneuver_picture.cpp
  navigation/nav_panel.cpp
  navigation/text_directions_dlg.cpp
  navigation/route_simulator.cpp
  navigation/guidance_prompts.cpp
  navigation/map_view_guidance.cpp
)

if(KAVIO_TESTS)
  # Sentence builder, receiver model and damaged streams; the guidance tests reuse them.
  add_library(kavio_nmea_test_support STATIC navigation/tests/nmea_support.cpp)
  target_include_directories(kavio_nmea_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/navigation/tests)
endif()
if(KAVIO_TESTS OR KAVIO_BENCH)
  # Small written maps for the directions, shared by the tests and the benchmark.
  add_library(kavio_direction_maps STATIC navigation/tests/direction_maps.cpp)
  target_include_directories(kavio_direction_maps PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/navigation/tests)
  target_link_libraries(kavio_direction_maps PUBLIC Geodex Pathwerk Quadix tgx_writer town_map)
endif()
if(KAVIO_TESTS)
  # The NMEA fuzz target's seeds (fuzz/corpus/fuzz_nmea) come from the same builder.
  add_executable(kavio_nmea_seeds navigation/tests/make_nmea_seeds.cpp)
  target_link_libraries(kavio_nmea_seeds PRIVATE kavio_nmea_test_support)
endif()

if(TARGET kavio_unit_test)
  target_sources(kavio_unit_test PRIVATE
    navigation/tests/nmea_parse_test.cpp
    navigation/tests/nmea_stream_test.cpp
    navigation/tests/nmea_fixture_test.cpp
    navigation/tests/nmea_receiver_test.cpp
    navigation/tests/directions_rules_test.cpp
    navigation/tests/directions_builder_test.cpp
    navigation/tests/route_summary_test.cpp
    navigation/tests/sample_town_directions_test.cpp
    navigation/tests/route_tracker_test.cpp
    navigation/tests/picture_panel_test.cpp
    navigation/tests/guidance_prompts_test.cpp
    # Route calculation: the driver's tries, the route ends, the reference route.
    navigation/tests/route_driver_test.cpp
    navigation/tests/route_ends_test.cpp
    navigation/tests/reference_route_test.cpp
    navigation/tests/stop_order_test.cpp
    # The route-attribute callbacks: on attribute lists, and searches on small written maps.
    navigation/tests/route_rules_test.cpp
    navigation/tests/route_rules_search_test.cpp)
  target_link_libraries(kavio_unit_test PRIVATE kavio_nmea_test_support kavio_direction_maps tgx_writer town_map)
endif()

if(KAVIO_TESTS)
  target_sources(kavio_ui_test PRIVATE
    # The frame's GPS control and the two GPS views, on the real program.
    navigation/tests/gps_control_test.cpp navigation/tests/gps_views_test.cpp
    # The view's rows, the tracker, the picture, the panel and the text directions.
    navigation/tests/guidance_view_test.cpp
    navigation/tests/guidance_screens_test.cpp navigation/tests/guidance_tick_test.cpp
    navigation/tests/guidance_drive_test.cpp navigation/tests/guidance_receiver_drive_test.cpp
    navigation/tests/guidance_wiring_test.cpp
    # Route commands on the running program with the sample town.
    navigation/tests/route_program_test.cpp navigation/tests/multi_stop_test.cpp
    navigation/tests/route_wiring_test.cpp navigation/tests/sample_town_routes_test.cpp)
  target_link_libraries(kavio_ui_test PRIVATE kavio_nmea_test_support kavio_direction_maps pairix_bus_fixture)
endif()
