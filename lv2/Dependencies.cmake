target_link_libraries(${name} PUBLIC PkgConfig::LV2)
