# The user's places and the online services: layers, contacts, favorites, recent places,
# home, trips, friends, traffic, points of interest and maps fetched online.
target_sources(kavio_core PRIVATE
  places/map_layers.cpp
  places/trailcast.cpp
  places/tracking_replies.cpp
  places/map_view_friends.cpp
  places/trip_file.cpp
  places/contact_position.cpp
  places/recent_destinations_file.cpp
  places/home_file.cpp
  places/contact_lookup.cpp
  places/waypoint_book_file.cpp
  places/map_view_contacts.cpp
  places/map_view_contact_save.cpp
  places/contact_store.cpp
  places/user_files.cpp
  places/waypoint_book.cpp
  places/map_view_marked_place.cpp
  places/map_view_file_names.cpp
  places/favorite_texts.cpp
  places/map_view_favorites.cpp
  places/map_view_save_place.cpp
  places/map_view_favorites_pick.cpp
  places/favorites_dlg.cpp
  places/map_view_recent_home.cpp
  places/recent_dest_dlg.cpp
  places/map_view_trips.cpp
  places/online_request.cpp
  places/online_wait_dlg.cpp
  places/wait_cancel_key.cpp
  places/password_cipher.cpp
  places/query_text.cpp
  places/online_servers.cpp
  places/online_login.cpp
  places/reply_store.cpp
  places/server_site.cpp
  places/locator_request.cpp
  places/locator_reply.cpp
  places/traffic_files.cpp
  places/poi_results.cpp
  places/map_view_traffic.cpp
  places/map_view_pois.cpp
  places/map_view_placeseek.cpp
  places/poi_info.cpp
  places/area_reply.cpp
  places/map_download.cpp
  places/map_download_dlg.cpp
  places/map_pair_check.cpp
  places/map_view_mapfetch.cpp
  places/poi_map_choice.cpp
  places/poi_category_dlg.cpp
  places/poi_keyword_dlg.cpp
  places/map_view_poi_search.cpp
)

# Point-of-interest files and the local search: bytes and texts alone, for the fuzz targets too.
add_library(kavio_poi_files STATIC places/poi_files.cpp places/poi_search.cpp)
target_include_directories(kavio_poi_files PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(kavio_poi_files PUBLIC platform_base)
target_link_libraries(kavio_core PUBLIC kavio_poi_files)

# The files and replies without windows.
if(TARGET kavio_places_test)
  target_sources(kavio_places_test PRIVATE
    places/tests/contact_text_test.cpp
    places/tests/position_writer_test.cpp
    places/tests/contact_lookup_test.cpp
    places/tests/waypoint_book_file_test.cpp
    places/tests/trip_file_test.cpp
    places/tests/recent_home_file_test.cpp
    places/tests/favorite_texts_test.cpp
    places/tests/area_reply_test.cpp
    places/tests/tracking_replies_test.cpp
    places/tests/password_cipher_test.cpp
    places/tests/reply_store_test.cpp
    places/tests/online_request_test.cpp
    places/tests/traffic_files_test.cpp
    places/tests/poi_map_choice_test.cpp
    places/tests/poi_files_test.cpp
    places/tests/poi_results_test.cpp)
endif()
# Saves of the user's place files killed at any moment, and saves that cannot be written.
if(TARGET kavio_unit_test)
  target_sources(kavio_unit_test PRIVATE places/tests/places_crash_test.cpp)
  target_link_libraries(kavio_unit_test PRIVATE places_files)
endif()

if(KAVIO_TESTS)
  # The point-of-interest dialogs in the program of the address dialogs.
  target_sources(kavio_ui_test PRIVATE places/tests/poi_dialogs_test.cpp)
  target_sources(kavio_places_ui_test PRIVATE
    places/tests/poi_search_walk_test.cpp
    places/tests/contact_save_walk_test.cpp places/tests/contact_lookup_walk_test.cpp
    places/tests/favorites_pick_walk_test.cpp
    places/tests/recent_walk_test.cpp places/tests/home_walk_test.cpp
    places/tests/arrival_walk_test.cpp
    places/tests/favorite_save_walk_test.cpp
    places/tests/trip_walk_test.cpp
    places/tests/traffic_walk_test.cpp
    places/tests/mapfetch_walk_test.cpp
    places/tests/wait_exit_walk_test.cpp
    places/tests/trailcast_walk_test.cpp
    places/tests/poi_view_walk_test.cpp places/tests/placeseek_walk_test.cpp)
endif()
