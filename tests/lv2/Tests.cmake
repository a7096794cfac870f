# The LV2 bundle through lilv, as hosts load it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TARVEX_LILV REQUIRED IMPORTED_TARGET GLOBAL lilv-0)
target_link_libraries(${_target} PRIVATE PkgConfig::TARVEX_LILV)

# The generated description, checked by the validator and schemas Debian ships with LV2.
find_program(TARVEX_LV2_VALIDATE lv2_validate)
if(TARVEX_LV2_VALIDATE)
  add_test(NAME LV2Bundle.DescriptionPassesLv2Validate
    COMMAND sh -c "out=$(${TARVEX_LV2_VALIDATE} \"$1\"/*.ttl 2>&1); echo \"$out\" | grep -v '^Skipping'; case \"$out\" in *'Found 0 errors'*) exit 0;; *) exit 1;; esac"
            validate ${CMAKE_BINARY_DIR}/Tarvex.lv2)
endif()
