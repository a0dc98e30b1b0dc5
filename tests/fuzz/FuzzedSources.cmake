# What the fuzz entries reach, for both of their builds: the replay that CTest runs in the
# main build (and so in CI), and the libFuzzer build of scripts/fuzz.sh, which instruments
# every source itself and so links no target of the main build.  One list for both: a
# source or a header folder that moves breaks the replay as well, and CI sees it.

set(PENDARA_FUZZED_SOURCES
    src/Technology/FollowCraft/Data/FollowCraftFile.cpp
    src/Technology/FollowCraft/Data/ControllerLink.cpp
    platform/TarvixUtil/Crc32.cpp
    platform/TarvixUtil/FileSystem.cpp
    platform/TarvixUtil/ReplacingFile.cpp
    platform/TarvixUtil/Sandbox.cpp
    platform/TarvixUtil/Serializers.cpp
    platform/TarvixUtil/JsonObjOp.cpp
    platform/TarvixUtil/ftptext.cpp
    tests/fuzz/TechoraStub.cpp)
set(PENDARA_FUZZED_INCLUDES
    platform
    src/Technology
    src/Technology/FollowCraft/Data)

# pendara_fuzzed_library(<name> <source root>): a static library of the sources above.
function(pendara_fuzzed_library name root)
    if(NOT TARGET PkgConfig::CJSON)
        find_package(PkgConfig REQUIRED)
        pkg_check_modules(CJSON REQUIRED IMPORTED_TARGET libcjson)
    endif()
    find_package(ZLIB REQUIRED)
    set(sources ${PENDARA_FUZZED_SOURCES})
    set(includes ${PENDARA_FUZZED_INCLUDES})
    list(TRANSFORM sources PREPEND "${root}/")
    list(TRANSFORM includes PREPEND "${root}/")
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${includes})
    target_link_libraries(${name} PUBLIC PkgConfig::CJSON ZLIB::ZLIB)
endfunction()
