# The program's texts for the manual pages, from src/messaggi.hpp, the one
# place that holds them, and the numbers that the manuals state from the
# constants that hold them (NUMERI below: @spesa_capienza@ and the others):
# each text NAME becomes @spesa_testo_NAME@ for
# configure_file, written as groff shows it byte for byte (\e for a
# backslash, \(aq for an apostrophe, \- for a hyphen), so that a text
# changed in the program changes both manuals by itself.
function(spesa_testi_per_i_manuali)
    set(sorgente ${PROJECT_SOURCE_DIR}/src/messaggi.hpp)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sorgente})
    file(READ ${sorgente} testo)
    # A semicolon would split CMake's lists: a control character stands in
    # its place until each text is set.
    string(ASCII 31 al_posto)
    string(REPLACE ";" "${al_posto}" testo "${testo}")
    string(REGEX MATCHALL "inline constexpr std::string_view [a-z_]+ =[ \n]*\"[^\"]*\"" definizioni "${testo}")
    if(NOT definizioni)
        message(FATAL_ERROR "${sorgente}: no text found")
    endif()
    foreach(definizione IN LISTS definizioni)
        string(REGEX REPLACE "^inline constexpr std::string_view ([a-z_]+) =.*$" "\\1" nome "${definizione}")
        string(REGEX REPLACE "^[^\"]*\"([^\"]*)\"$" "\\1" valore "${definizione}")
        if(valore MATCHES "\\\\")
            message(FATAL_ERROR "${sorgente}: the text ${nome} has an escape, which the manuals cannot take as it is")
        endif()
        string(REPLACE "'" "\\(aq" valore "${valore}")
        string(REPLACE "-" "\\-" valore "${valore}")
        string(REPLACE "${al_posto}" ";" valore "${valore}")
        set(spesa_testo_${nome} "${valore}" PARENT_SCOPE)
    endforeach()
    # The numbers, each @spesa_NAME@ from the constant NAME of its file: the
    # list's capacity (for the packages' description too), the bytes of a
    # price that a notice quotes, the digits a price is converted from.
    # Read here for a build that may have no Python; tests/casa/copie.py
    # reads this list, and gives each its units.
    foreach(numero IN ITEMS "lista.hpp capienza" "messaggi.hpp citabili" "decimale.hpp cifre_significative")
        string(REPLACE " " ";" numero "${numero}")
        list(GET numero 0 file)
        list(GET numero 1 nome)
        set(file ${PROJECT_SOURCE_DIR}/src/${file})
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
        file(STRINGS ${file} valore REGEX "constexpr std::size_t ${nome} = [0-9]+;")
        string(REGEX REPLACE "^.*${nome} = ([0-9]+).*$" "\\1" valore "${valore}")
        if(NOT valore MATCHES "^[0-9]+$")
            message(FATAL_ERROR "${file}: no ${nome} found")
        endif()
        set(spesa_${nome} ${valore} PARENT_SCOPE)
    endforeach()
endfunction()
