# The resources: string table, dialog templates, menus, and the pictures drawn at build time
# by our own generator.
add_executable(kavio_art_generator resources/art_generator.cpp)
target_link_libraries(kavio_art_generator PRIVATE art_source)
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/art.cpp
  COMMAND kavio_art_generator ${KAVIO_FONTS_CONF} ${CMAKE_CURRENT_BINARY_DIR}/art.cpp
  DEPENDS kavio_art_generator ${KAVIO_FONTS_CONF}
  COMMENT "Drawing the program's pictures")
target_sources(kavio_core PRIVATE
  resources/main_menu.cpp
  resources/resources.cpp
  ${CMAKE_CURRENT_BINARY_DIR}/art.cpp)
