# The program's four fonts, compiled into its resources under ":/resource/fonts/".
#
# They are taken at build time from registry packages and never kept in the source tree:
# Roboto Mono from the npm package @expo-google-fonts/roboto-mono, and the Chinese face from
# @expo-google-fonts/noto-sans-sc (Noto Sans SC is the same design as Source Han Sans CN),
# cut down to the characters of GB 2312 with Debian's fontTools. The fonts keep their own
# family names (their licence reserves the name "Source" for the unmodified fonts); the
# program maps the family "Source Han Sans CN" onto "Noto Sans SC".
#
# PENDARA_FONT_SOURCE_DIR may name a folder that already holds the four result files (for a
# build without the npm registry).

set(PENDARA_FONT_SOURCE_DIR "" CACHE PATH "Folder with the four font files (skips npm)")

set(_fonts_dir "${CMAKE_CURRENT_BINARY_DIR}/fonts")
set(_font_files
    "${_fonts_dir}/RobotoMono-Regular.ttf"
    "${_fonts_dir}/RobotoMono-Medium.ttf"
    "${_fonts_dir}/SourceHanSansCN-Medium.otf"
    "${_fonts_dir}/SourceHanSansCN-Normal.otf")

if(PENDARA_FONT_SOURCE_DIR)
    foreach(_file IN LISTS _font_files)
        get_filename_component(_name "${_file}" NAME)
        add_custom_command(OUTPUT "${_file}"
            COMMAND ${CMAKE_COMMAND} -E copy "${PENDARA_FONT_SOURCE_DIR}/${_name}" "${_file}"
            DEPENDS "${PENDARA_FONT_SOURCE_DIR}/${_name}" VERBATIM)
    endforeach()
else()
    find_program(PENDARA_NPM npm REQUIRED)
    # Debian's own interpreter: it is the one that imports Debian's fontTools.
    find_program(PENDARA_DEBIAN_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

    set(_roboto_pkg "@expo-google-fonts/roboto-mono@0.4.2")
    set(_roboto_tgz "${_fonts_dir}/npm/expo-google-fonts-roboto-mono-0.4.2.tgz")
    set(_noto_pkg "@expo-google-fonts/noto-sans-sc@0.4.3")
    set(_noto_tgz "${_fonts_dir}/npm/expo-google-fonts-noto-sans-sc-0.4.3.tgz")
    set(_npm_flags --cache "${_fonts_dir}/npm-cache" --pack-destination "${_fonts_dir}/npm"
        --silent --no-fund --no-audit)

    foreach(_which roboto noto)
        add_custom_command(OUTPUT "${_${_which}_tgz}"
            COMMAND ${CMAKE_COMMAND} -E make_directory "${_fonts_dir}/npm"
            COMMAND "${PENDARA_NPM}" pack ${_npm_flags} "${_${_which}_pkg}"
            WORKING_DIRECTORY "${_fonts_dir}"
            COMMENT "Fetching ${_${_which}_pkg}" VERBATIM)
    endforeach()

    foreach(_which roboto noto)
        if(_which STREQUAL roboto)
            set(_members "package/400Regular/RobotoMono_400Regular.ttf"
                         "package/500Medium/RobotoMono_500Medium.ttf")
        else()
            set(_members "package/400Regular/NotoSansSC_400Regular.ttf"
                         "package/500Medium/NotoSansSC_500Medium.ttf")
        endif()
        set(_outputs ${_members})
        list(TRANSFORM _outputs PREPEND "${_fonts_dir}/x/")
        add_custom_command(OUTPUT ${_outputs}
            COMMAND ${CMAKE_COMMAND} -E make_directory "${_fonts_dir}/x"
            COMMAND ${CMAKE_COMMAND} -E chdir "${_fonts_dir}/x"
                    ${CMAKE_COMMAND} -E tar xzf "${_${_which}_tgz}" ${_members}
            COMMAND ${CMAKE_COMMAND} -E touch ${_outputs}
            DEPENDS "${_${_which}_tgz}" VERBATIM)
    endforeach()

    add_custom_command(OUTPUT "${_fonts_dir}/RobotoMono-Regular.ttf" "${_fonts_dir}/RobotoMono-Medium.ttf"
        COMMAND ${CMAKE_COMMAND} -E copy "${_fonts_dir}/x/package/400Regular/RobotoMono_400Regular.ttf" "${_fonts_dir}/RobotoMono-Regular.ttf"
        COMMAND ${CMAKE_COMMAND} -E copy "${_fonts_dir}/x/package/500Medium/RobotoMono_500Medium.ttf" "${_fonts_dir}/RobotoMono-Medium.ttf"
        DEPENDS "${_fonts_dir}/x/package/400Regular/RobotoMono_400Regular.ttf"
                "${_fonts_dir}/x/package/500Medium/RobotoMono_500Medium.ttf" VERBATIM)

    set(_unicodes "${_fonts_dir}/cjk-unicodes.txt")
    add_custom_command(OUTPUT "${_unicodes}"
        COMMAND "${PENDARA_DEBIAN_PYTHON}" "${CMAKE_CURRENT_SOURCE_DIR}/fonts/subset-unicodes.py" "${_unicodes}"
        DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/fonts/subset-unicodes.py" VERBATIM)
    foreach(_pair "400Regular/NotoSansSC_400Regular.ttf=SourceHanSansCN-Normal.otf"
                  "500Medium/NotoSansSC_500Medium.ttf=SourceHanSansCN-Medium.otf")
        string(REPLACE "=" ";" _pair "${_pair}")
        list(GET _pair 0 _from)
        list(GET _pair 1 _to)
        add_custom_command(OUTPUT "${_fonts_dir}/${_to}"
            COMMAND "${PENDARA_DEBIAN_PYTHON}" -m fontTools.subset "${_fonts_dir}/x/package/${_from}"
                    "--unicodes-file=${_unicodes}" "--output-file=${_fonts_dir}/${_to}"
                    "--layout-features=*" "--name-IDs=*" "--name-languages=*"
            DEPENDS "${_fonts_dir}/x/package/${_from}" "${_unicodes}"
            COMMENT "Cutting ${_to} down to GB 2312" VERBATIM)
    endforeach()
endif()

set(_fonts_qrc "${_fonts_dir}/fonts.qrc")
file(WRITE "${_fonts_qrc}.in" "<RCC>\n    <qresource prefix=\"/resource/fonts\">\n")
foreach(_file IN LISTS _font_files)
    get_filename_component(_name "${_file}" NAME)
    file(APPEND "${_fonts_qrc}.in" "        <file>${_name}</file>\n")
endforeach()
file(APPEND "${_fonts_qrc}.in" "    </qresource>\n</RCC>\n")
configure_file("${_fonts_qrc}.in" "${_fonts_qrc}" COPYONLY)

# Stored uncompressed, through rcc's object-file path: a generated C++ array of several
# megabytes would be slow to compile.
qt5_add_big_resources(PENDARA_FONT_OBJECTS "${_fonts_qrc}" OPTIONS -no-compress)
