# PENDARA_SANITIZE builds everything with the compiler's run-time checkers:
#   -DPENDARA_SANITIZE=address,undefined   memory errors and undefined behaviour
#   -DPENDARA_SANITIZE=thread              data races (run e.g. `ctest -L tsan`)
# A sanitizer's report makes the test that caused it fail.
set(PENDARA_SANITIZE "" CACHE STRING "Run-time checkers to build with: address,undefined or thread")
set_property(CACHE PENDARA_SANITIZE PROPERTY STRINGS "" "address,undefined" "thread")

if(PENDARA_SANITIZE)
    string(REPLACE " " "" _pendara_sanitize "${PENDARA_SANITIZE}")
    if(_pendara_sanitize STREQUAL "thread")
        set(_pendara_sanitize_flags -fsanitize=thread)
    elseif(_pendara_sanitize MATCHES "^(address,undefined|undefined,address)$")
        set(_pendara_sanitize_flags -fsanitize=address,undefined,float-cast-overflow
            -fno-sanitize-recover=undefined,float-cast-overflow)
    else()
        message(FATAL_ERROR "PENDARA_SANITIZE must be \"address,undefined\" or \"thread\", not \"${PENDARA_SANITIZE}\"")
    endif()
    add_compile_options(${_pendara_sanitize_flags} -fno-omit-frame-pointer)
    add_link_options(${_pendara_sanitize_flags})
    message(STATUS "Pendara: built with ${_pendara_sanitize_flags}")
endif()
