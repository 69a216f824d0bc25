# The rules of stored data that need no other part of the program: the byte scrambles of stored
# files and the map-unit scale, for the readers here, the tools and the fuzz targets.
add_library(kavio_stored_rules STATIC frame/scramble.cpp)
target_include_directories(kavio_stored_rules PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(kavio_core PUBLIC kavio_stored_rules)

# The frame: application, document, frame window, the map view and its drawing, the shared
# dialogs and utilities.
target_sources(kavio_core PRIVATE
  frame/buffers.cpp
  frame/format_util.cpp
  frame/geo_util.cpp
  frame/map_list.cpp
  frame/parsers.cpp
  frame/point_text.cpp
  frame/road_labels.cpp
  frame/projection.cpp
  frame/overlay_math.cpp
  frame/index_centre.cpp
  frame/map_country.cpp
  frame/render_tables.cpp
  frame/storage_search.cpp
  frame/text_convert.cpp
  frame/traffic_parse.cpp
  frame/bluetooth_module.cpp
  frame/kavio_app.cpp
  frame/kavio_doc.cpp
  frame/main_frame.cpp
  frame/profile_settings.cpp
  frame/area_fill.cpp
  frame/label_draw.cpp
  frame/map_view.cpp
  frame/map_overlays.cpp
  frame/render_passes.cpp
  frame/map_view_route.cpp
  frame/map_view_stops.cpp
  frame/message_dlg.cpp
  frame/pick_list_dlg.cpp
  frame/check_list_dlg.cpp
  frame/startup_splash.cpp
  frame/warning_dlg.cpp
  frame/main_frame_commands.cpp
  frame/main_frame_menus.cpp
  frame/saved_map_list.cpp
  frame/zoom_slider_dlg.cpp
  frame/button_menu_dlg.cpp
  frame/key_state.cpp
  frame/kavio_app_maps.cpp
  frame/map_files.cpp
  frame/kavio_doc_maps.cpp
  frame/map_view_state.cpp
  frame/map_view_input.cpp
  frame/map_view_pick.cpp
  frame/map_view_zoom.cpp
  frame/tap_feature_picker.cpp
  frame/map_view_directions.cpp
)

if(TARGET kavio_unit_test)
  target_sources(kavio_unit_test PRIVATE
    frame/tests/text_convert_test.cpp
    frame/tests/format_geo_test.cpp
    frame/tests/storage_search_test.cpp
    frame/tests/buffers_test.cpp
    frame/tests/parsers_test.cpp
    frame/tests/map_list_test.cpp
    frame/tests/projection_test.cpp
    frame/tests/overlay_math_test.cpp
    frame/tests/index_centre_test.cpp
    frame/tests/map_country_test.cpp
    frame/tests/render_tables_test.cpp)
endif()

if(KAVIO_TESTS)
  target_sources(kavio_ui_test PRIVATE
    frame/tests/message_dlg_test.cpp frame/tests/kavio_app_test.cpp frame/tests/kavio_doc_test.cpp
    frame/tests/main_frame_test.cpp frame/tests/list_dialogs_test.cpp frame/tests/map_view_test.cpp
    frame/tests/startup_test.cpp frame/tests/map_files_test.cpp frame/tests/zoom_slider_test.cpp
    frame/tests/button_menu_test.cpp frame/tests/about_test.cpp
    frame/tests/frame_keys_test.cpp frame/tests/login_test.cpp
    frame/tests/options_test.cpp frame/tests/frame_menus_test.cpp frame/tests/full_screen_test.cpp
    frame/tests/map_render_test.cpp
    # Map drawing: labels, area fill, label text and shields.
    frame/tests/road_labels_test.cpp frame/tests/area_fill_test.cpp frame/tests/label_draw_test.cpp
    # The map under the stylus and the keys, on the sample town.
    frame/tests/map_interaction_test.cpp frame/tests/map_buttons_test.cpp)

  # Golden screenshots of the map; scripts/update-goldens.sh draws them afresh.
  target_sources(kavio_ui_test PRIVATE frame/tests/map_goldens_test.cpp)
  target_compile_definitions(kavio_ui_test PRIVATE KAVIO_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/frame/tests/goldens")

  # Render checks that count the map reader's calls: the reader's entry points that the
  # drawing code uses are wrapped at link time.
  kavio_ui_test(kavio_render_checks_test
    SOURCES frame/tests/render_checks_test.cpp
    LINKS kavio_core town_map ${CMAKE_DL_LIBS})
  target_compile_definitions(kavio_render_checks_test PRIVATE KAVIO_SAMPLE_MAP="${CMAKE_BINARY_DIR}/data/lehtola.tgx")
  foreach(entry GeodexerCatFilter GeodexerNextAttr GeodexerPriBarLimit GeodexerReset TgxBinFeaturePoints
                TgxBinReaderNextFeature TgxBinReaderPolygonLimit TgxBinReaderRect TgxBinReaderResolutionFilter
                TgxFeatureOneAttr)
    target_link_options(kavio_render_checks_test PRIVATE "LINKER:--wrap=${entry}")
  endforeach()
  add_dependencies(kavio_render_checks_test kavio sample_map Pairix)
endif()
