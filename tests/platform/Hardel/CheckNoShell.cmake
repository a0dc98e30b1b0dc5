# Fails when a library references a way to run a program: system(), popen(), the exec and
# spawn families, fork, or QProcess.  Run with -DLIB=<file> [-DEXPECT_FOUND=ON].
execute_process(COMMAND nm -D --undefined-only "${LIB}" OUTPUT_VARIABLE symbols
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIB}")
endif()
string(REGEX MATCHALL "[^\n]*( |@)(system|popen|execl|execlp|execle|execv|execvp|execvpe|fexecve|posix_spawn|posix_spawnp|fork|vfork)(@[^\n]*)?\n|[^\n]*QProcess[^\n]*\n"
       found "${symbols}")
if(EXPECT_FOUND)
    if(NOT found)
        message(FATAL_ERROR "the check found nothing in ${LIB}, which calls system()")
    endif()
elseif(found)
    message(FATAL_ERROR "${LIB} references a way to run programs:\n${found}")
endif()
