# quivel_config_text: the studio's two readings of a CONFIG text that a user
# wrote, by hand in a file or pasted into the page: whether every line is
# understood (config_text_check.cpp) and Save's rewrite of the text with the
# values in force (config_rewrite.cpp). Headless, on quivel's reader alone,
# so that the fuzz project builds it without the rest of the studio: both
# studio/CMakeLists.txt and tests/fuzz/CMakeLists.txt include this file.
add_library(quivel_config_text
  ${CMAKE_CURRENT_LIST_DIR}/config_text_check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/config_rewrite.cpp)
quivel_headers(quivel_config_text config_text_check.h config_rewrite.h)
target_link_libraries(quivel_config_text PUBLIC quivel_sim PRIVATE quivel_config)
