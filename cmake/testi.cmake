# The program's texts for the manual pages, from src/messaggi.hpp, the one
# place that holds them, and the list's capacity from src/lista.hpp
# (@spesa_capienza@): each text NAME becomes @spesa_testo_NAME@ for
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
    # The list's capacity, for the manuals and the packages' description:
    # read here for a build that may have no Python, and for the tests by
    # tests/supporto/casi.py alone.
    set(lista ${PROJECT_SOURCE_DIR}/src/lista.hpp)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${lista})
    file(STRINGS ${lista} capienza REGEX "static constexpr std::size_t capienza = [0-9]+")
    string(REGEX REPLACE "^.*capienza = ([0-9]+).*$" "\\1" capienza "${capienza}")
    if(NOT capienza MATCHES "^[0-9]+$")
        message(FATAL_ERROR "${lista}: no capacity found")
    endif()
    set(spesa_capienza ${capienza} PARENT_SCOPE)
endfunction()
