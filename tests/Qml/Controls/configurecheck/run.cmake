# Configures the whole project afresh, with and without the benchmarks, and fails when the
# configure step prints a warning or an error: a clean configure logs nothing that reads as
# a fault.
#   -DSOURCE=<project folder> -DWORK=<scratch folder> -DGENERATOR=<generator>
file(REMOVE_RECURSE "${WORK}")
foreach(benchmarks OFF ON)
    set(build "${WORK}/benchmarks-${benchmarks}")
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${build}" -G "${GENERATOR}"
                -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPENDARA_BUILD_BENCHMARKS=${benchmarks}
        RESULT_VARIABLE result
        OUTPUT_VARIABLE out
        ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "configure failed (benchmarks ${benchmarks}):\n${out}\n${err}")
    endif()
    if("${out}${err}" MATCHES "CMake ([A-Za-z]+ )?(Warning|Error)|[Dd]eprecat")
        message(FATAL_ERROR "configure logged a warning (benchmarks ${benchmarks}):\n${err}\n${out}")
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
