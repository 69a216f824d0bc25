# Address search: the index and region files, the address lookup and its dialogs, contacts'
# names, the keyboards.
target_sources(kavio_core PRIVATE
  address/index_file.cpp
  address/on_screen_keyboard.cpp
  address/on_screen_keyboard_candidates.cpp
  address/keypad_dlg.cpp
  address/street_picker_base.cpp
  address/street_picker_dlg.cpp
  address/city_street_picker_dlg.cpp
  address/zip_street_picker_dlg.cpp
  address/index_loaders.cpp
  address/city_index.cpp
  address/text_entry_dlg.cpp
  address/house_locator.cpp
  address/house_number_dlg.cpp
  address/city_name_dlg.cpp
  address/city_zip_dlg.cpp
  address/contact_name_dlg.cpp
  address/contact_names.cpp
  address/set_place_as.cpp
  address/map_view_find.cpp
  address/cross_streets.cpp
  address/street_name_dlg.cpp
  address/nearby_roads.cpp
  address/highway_map.cpp
  address/map_view_country.cpp
  address/country_tables.cpp
  address/region_selector.cpp
  address/region_files.cpp
  address/postal_code_state.cpp
  address/place_text.cpp
  address/map_view_region_step.cpp
  address/address_lookup.cpp
  address/address_resolver.cpp
  address/index_files.cpp
  address/address_commands.cpp
  address/address_parser.cpp
)

# Region files: the reader and the search work on bytes alone, so the fuzz target needs
# neither the toolkit nor the rest of the program. The accent folding they share with the
# letter keys lives here too.
add_library(kavio_region_file STATIC address/region_file.cpp address/region_search.cpp address/letter_candidates.cpp
  address/name_candidates.cpp address/poi_names.cpp)
target_include_directories(kavio_region_file PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(kavio_region_file PUBLIC platform_base)
target_link_libraries(kavio_core PUBLIC kavio_region_file)
# Address index files: the reading core works on bytes alone, like the region files.
add_library(kavio_index_core STATIC address/index_core.cpp address/street_index.cpp address/city_search.cpp
  address/house_numbers.cpp address/poi_section.cpp)
target_include_directories(kavio_index_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(kavio_index_core PUBLIC kavio_stored_rules)
target_link_libraries(kavio_core PUBLIC kavio_index_core)
# Free-text addresses and the street-type table: plain texts and bytes, for the fuzz target too.
add_library(kavio_street_line STATIC address/street_line.cpp address/suffix_table.cpp)
target_include_directories(kavio_street_line PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(kavio_street_line PUBLIC kavio_index_core platform_base)
target_link_libraries(kavio_core PUBLIC kavio_street_line)

# Address search without windows: country and region tables, postal codes, region files.
if(TARGET kavio_unit_test)
  target_sources(kavio_unit_test PRIVATE
    address/tests/country_tables_test.cpp
    address/tests/postal_code_state_test.cpp
    address/tests/region_file_test.cpp
    address/tests/region_search_test.cpp
    address/tests/letter_candidates_test.cpp
    address/tests/name_candidates_test.cpp
    address/tests/poi_section_test.cpp
    address/tests/poi_names_test.cpp
    address/tests/index_core_test.cpp
    address/tests/street_index_test.cpp
    address/tests/city_search_test.cpp
    address/tests/index_written_test.cpp
    address/tests/house_numbers_test.cpp
    address/tests/place_text_test.cpp
    address/tests/road_place_test.cpp
    address/tests/road_cities_test.cpp
    address/tests/address_parser_test.cpp)
  target_link_libraries(kavio_unit_test PRIVATE region_writer inx_testsupport suffix_table_writer)
  target_compile_definitions(kavio_unit_test PRIVATE
    KAVIO_SAMPLE_REGION="${CMAKE_BINARY_DIR}/data/EUR/FIN_Etelä-Suomi.src"
    KAVIO_SAMPLE_INDEX="${CMAKE_BINARY_DIR}/data/lehtola.inx"
    KAVIO_SUFFIX_TABLE="${CMAKE_BINARY_DIR}/data/Program Files/Kavio/Suffix.dat")
  add_dependencies(kavio_unit_test suffix_table)
endif()

if(KAVIO_TESTS)
  target_sources(kavio_ui_test PRIVATE
    address/tests/region_menu_test.cpp address/tests/country_menu_test.cpp address/tests/highway_map_test.cpp
    address/tests/region_search_ui_test.cpp address/tests/address_lookup_test.cpp
    # The index loaders' results and message boxes, through the test host.
    address/tests/index_loaders_test.cpp address/tests/city_index_test.cpp
    address/tests/city_name_dlg_test.cpp address/tests/city_zip_dlg_test.cpp
    address/tests/house_locator_test.cpp address/tests/house_number_dlg_test.cpp
    address/tests/street_picker_test.cpp address/tests/address_walk_test.cpp address/tests/zip_street_picker_test.cpp
    address/tests/city_street_picker_test.cpp
    # The on-screen keyboard and the keypad dialogs.
    address/tests/keyboard_test.cpp address/tests/text_entry_test.cpp address/tests/keypad_candidates_test.cpp
    # Found places made route ends, and the cross-street search.
    address/tests/set_place_as_test.cpp address/tests/cross_streets_test.cpp
    # The contact name dialog, over contacts folders written by the tests.
    address/tests/contact_name_dlg_test.cpp)
  target_link_libraries(kavio_ui_test PRIVATE inx_testsupport)
  target_compile_definitions(kavio_ui_test PRIVATE KAVIO_ADDRESS_MAPS="${CMAKE_BINARY_DIR}/data/address")
  add_dependencies(kavio_ui_test address_maps_data)
endif()
